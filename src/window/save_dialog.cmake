# The save dialog and its test. Included by the top-level CMakeLists.txt when Qt is on.

add_library(gratings_save_dialog STATIC
  ${CMAKE_CURRENT_LIST_DIR}/save_dialog.cpp
)
target_include_directories(gratings_save_dialog PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(gratings_save_dialog PUBLIC gratings_save_commands Qt6::Widgets)

add_executable(save_dialog_test
  ${PROJECT_SOURCE_DIR}/tests/window/save_dialog_test.cpp
)
target_link_libraries(save_dialog_test PRIVATE gratings_save_dialog Qt6::Test)
add_test(NAME save_dialog_test COMMAND save_dialog_test)
set_tests_properties(save_dialog_test PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
