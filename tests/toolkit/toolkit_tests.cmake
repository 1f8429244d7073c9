# The toolkit core: windows, message loops, paint manager, layout builder, stock controls,
# and the message box window, driven through real input on offscreen windows.
find_package(Qt6 REQUIRED COMPONENTS Test)

vl42_test(toolkit_core_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/builder_test.cpp
  LIBS vl42_toolkit vl42_platform Qt6::Test Qt6::Widgets
  LABELS ui)

vl42_test(toolkit_msgbox_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/msg_wnd_test.cpp
    ${PROJECT_SOURCE_DIR}/ui/msg_wnd.cpp
    ${PROJECT_SOURCE_DIR}/ui/screen_info.cpp
  LIBS vl42_toolkit vl42_device vl42_platform Qt6::Test Qt6::Widgets
  LABELS ui)
if(TARGET toolkit_msgbox_tests)
  vl42_embed_skin(toolkit_msgbox_tests)
endif()
