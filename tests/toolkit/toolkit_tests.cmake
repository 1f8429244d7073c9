# The toolkit core: windows, message loops, paint manager, layout builder, stock controls,
# and the message box window, driven through real input on offscreen windows.
find_package(Qt6 REQUIRED COMPONENTS Test)

vl42_test(toolkit_core_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/builder_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/observer_test.cpp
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

# The smoke test starts this helper under Xvfb (xcb); it is not a test of its own.
if(NOT VL42_TSAN)
  add_executable(toolkit_smoke_box
    ${CMAKE_CURRENT_LIST_DIR}/smoke_box_main.cpp
    ${PROJECT_SOURCE_DIR}/ui/msg_wnd.cpp
    ${PROJECT_SOURCE_DIR}/ui/screen_info.cpp)
  target_compile_options(toolkit_smoke_box PRIVATE ${VL42_WARNINGS})
  target_include_directories(toolkit_smoke_box PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(toolkit_smoke_box PRIVATE vl42_toolkit vl42_device vl42_platform Qt6::Test Qt6::Widgets)
  vl42_embed_skin(toolkit_smoke_box)
endif()

vl42_test(toolkit_smoke_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smoke_test.cpp
  LIBS Qt6::Gui
  LABELS ui)
if(TARGET toolkit_smoke_tests)
  add_dependencies(toolkit_smoke_tests toolkit_smoke_box)
  target_compile_definitions(toolkit_smoke_tests PRIVATE
    TOOLKIT_SMOKE_HELPER="$<TARGET_FILE:toolkit_smoke_box>"
    TOOLKIT_SMOKE_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
endif()
