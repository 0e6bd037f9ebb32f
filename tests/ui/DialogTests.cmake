# Tests of the dialogs. They drive the real dialogs by their controls'
# object names, off screen, each test in a program folder of its own.
add_executable(dialog_tests
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/AccountDialogTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/DialogLayoutTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/DialogTestMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/DialogTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageBoxAnswers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/GroupCheckBoxTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/ListEditorsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/RuleSheetTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/SmallDialogsTest.cpp
)
target_include_directories(dialog_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(dialog_tests PRIVATE ${ZOLVANE_WARNINGS})
target_link_libraries(dialog_tests PRIVATE zolvane_ui zolvane_test_support GTest::gtest)

# Listed from the sources at configure time, so that each test gets the
# whole environment (a list) through set_tests_properties.
gtest_add_tests(TARGET dialog_tests TEST_PREFIX "dialogs." TEST_LIST ZOLVANE_DIALOG_TEST_LIST)
set_tests_properties(${ZOLVANE_DIALOG_TEST_LIST} PROPERTIES
  LABELS ui
  TIMEOUT 60
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=UTC;LANG=C.UTF-8")

# Pictures of every dialog, for a person to look at (not a test):
#   xvfb-run -a build/tests/ui/dialog_screenshots /tmp/shots
add_executable(dialog_screenshots ${CMAKE_CURRENT_LIST_DIR}/dialogs/DialogScreenshots.cpp)
target_include_directories(dialog_screenshots PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(dialog_screenshots PRIVATE ${ZOLVANE_WARNINGS})
target_link_libraries(dialog_screenshots PRIVATE zolvane_ui)

# The dialogs as the main window opens them, on the window tests' fixture.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(dialog_window_tests
  ${CMAKE_CURRENT_LIST_DIR}/UiTestMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/AccountCertificateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/DialogTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageBoxAnswers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/WindowDialogsTest.cpp
)
target_include_directories(dialog_window_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(dialog_window_tests PRIVATE ${ZOLVANE_WARNINGS})
target_link_libraries(dialog_window_tests PRIVATE zolvane_ui zolvane_test_support Qt6::Test GTest::gtest)
gtest_add_tests(TARGET dialog_window_tests TEST_PREFIX "dialogs." TEST_LIST ZOLVANE_DIALOG_WINDOW_TEST_LIST)
set_tests_properties(${ZOLVANE_DIALOG_WINDOW_TEST_LIST} PROPERTIES
  LABELS ui
  TIMEOUT 120
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=UTC;LANG=C.UTF-8")

# From the dialogs to the server: what the dialogs saved, applied by
# zolvane-check to the private Dovecot of tests/dovecot (its fixture).
get_directory_property(ZOLVANE_DIALOG_DOVECOT_STATE DIRECTORY ${PROJECT_SOURCE_DIR}/tests/dovecot
  DEFINITION ZOLVANE_DOVECOT_STATE)
add_executable(dialog_dovecot_tests
  ${CMAKE_CURRENT_LIST_DIR}/UiTestMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/DialogTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageBoxAnswers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/DialogDovecotTest.cpp
)
target_include_directories(dialog_dovecot_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(dialog_dovecot_tests PRIVATE ${ZOLVANE_WARNINGS})
target_compile_definitions(dialog_dovecot_tests PRIVATE ZOLVANE_CHECK_PATH="$<TARGET_FILE:zolvane-check>")
target_link_libraries(dialog_dovecot_tests PRIVATE
  zolvane_ui zolvane_test_support zolvane_dovecot_support Qt6::Test GTest::gtest)
add_dependencies(dialog_dovecot_tests zolvane-check)
gtest_add_tests(TARGET dialog_dovecot_tests TEST_PREFIX "dovecot." TEST_LIST ZOLVANE_DIALOG_DOVECOT_TEST_LIST)
set_tests_properties(${ZOLVANE_DIALOG_DOVECOT_TEST_LIST} PROPERTIES
  LABELS ui
  FIXTURES_REQUIRED dovecot
  RESOURCE_LOCK dovecot_mailbox
  TIMEOUT 120
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=UTC;LANG=C.UTF-8;ZOLVANE_DOVECOT_STATE=${ZOLVANE_DIALOG_DOVECOT_STATE}")
