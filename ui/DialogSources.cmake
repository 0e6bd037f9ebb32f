# Sources of the dialogs: account, rule pages, list editors, group
# selection, regular-expression tester, About.
list(APPEND ZOLVANE_DIALOG_SOURCES
)
