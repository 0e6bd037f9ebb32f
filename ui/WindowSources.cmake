# Sources of the main window, the application, the tray icon, the message
# list and the presentation widgets.
list(APPEND ZOLVANE_WINDOW_SOURCES
  ${PROJECT_SOURCE_DIR}/res/StringTable.cpp
  ${PROJECT_SOURCE_DIR}/res/zolvane.qrc
  ProgramResources.cpp
  TextConversion.cpp
  MessageBox.cpp
  DesktopOpener.cpp
  widgets/BitmapButton.cpp
  widgets/ElidedLabel.cpp
  widgets/FileDialogEx.cpp
  widgets/SortHeader.cpp
  SortListCtrl.cpp
  MessageColumns.cpp
  LogEdit.cpp
  TrayIcon.cpp
  AutostartEntry.cpp
  PreferencesDlg.cpp
  MessageDetailsDlg.cpp
  AccountBox.cpp
  AccountInfoBox.cpp
  WindowMessageList.cpp
  WorkMarker.cpp
  WorkTracker.cpp
  DialogWiring.cpp
  ZolvaneDlgUi.cpp
  ZolvaneDlg.cpp
  ZolvaneDlgShell.cpp
  ZolvaneDlgProgress.cpp
  ZolvaneDlgAccounts.cpp
  ZolvaneDlgSession.cpp
  ZolvaneDlgMessages.cpp
  ZolvaneApp.cpp
  QuitOnSignal.cpp
)
