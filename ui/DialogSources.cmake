# Sources of the dialogs: account, rule pages, list editors, group
# selection, regular-expression tester, About.
list(APPEND ZOLVANE_DIALOG_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AboutDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AccountDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DlgRuleFrom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DlgRuleSize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DlgRuleSubject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListEditDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListTextDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NewAddressDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PPageRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegexTestDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RulePage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextConditionFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/ClickLabel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/GroupCheckBox.cpp
)
