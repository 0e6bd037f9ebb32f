# Tests of the main window, the application start-up, the tray icon and
# the message list.
find_package(Qt6 REQUIRED COMPONENTS Test)

add_executable(ui_window_tests
  UiTestMain.cpp
  WindowFixture.cpp
  MessageBoxAnswers.cpp
  ZolvaneAppTest.cpp
  NoteHandlingTest.cpp
  Pop3Scripts.cpp
  ManualSessionTest.cpp
  SortListCtrlTest.cpp
  AccountBoxTest.cpp
  TrayIconTest.cpp
  PreferencesDlgTest.cpp
  LogEditTest.cpp
  MainWindowTest.cpp
  GroupSelectTest.cpp
  DecodedMessagesTest.cpp
  ProgramTest.cpp
  TextConversionTest.cpp
  FirstStartTest.cpp
  WorkTrackerTest.cpp
)
target_compile_options(ui_window_tests PRIVATE ${ZOLVANE_WARNINGS})
target_link_libraries(ui_window_tests PRIVATE zolvane_ui zolvane_test_support Qt6::Test GTest::gtest)
target_compile_definitions(ui_window_tests PRIVATE ZOLVANE_PROGRAM_PATH="$<TARGET_FILE:zolvane>")
# The settings file the build lays out, which a first start must write byte for byte.
set_source_files_properties(FirstStartTest.cpp PROPERTIES
  COMPILE_DEFINITIONS ZOLVANE_SETTINGS_SEED="${PROJECT_SOURCE_DIR}/res/00000000.dbo")
add_dependencies(ui_window_tests zolvane)
# Listed from the sources, so that each test gets the whole environment (a
# list); every test also makes its own runtime and configuration folders.
gtest_add_tests(TARGET ui_window_tests TEST_PREFIX "ui." TEST_LIST ZOLVANE_UI_WINDOW_TESTS)
set_tests_properties(${ZOLVANE_UI_WINDOW_TESTS} PROPERTIES
  LABELS ui
  TIMEOUT 120
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=UTC;LANG=C.UTF-8")

# Pictures of the main window against a real server, for a person to look
# at (not a test):
#   xvfb-run -a build/tests/ui/window_screenshots PROGRAM_FOLDER OUT_FOLDER
add_executable(window_screenshots WindowScreenshots.cpp)
target_compile_options(window_screenshots PRIVATE ${ZOLVANE_WARNINGS})
target_link_libraries(window_screenshots PRIVATE zolvane_ui)
