# The input controls: edits, sliders, combo boxes, lists and pop-up menus, driven through
# real input on offscreen windows.
find_package(Qt6 REQUIRED COMPONENTS Test)

vl42_test(toolkit_inputs_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/edit_slider_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/combo_list_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menu_test.cpp
  LIBS vl42_toolkit vl42_platform Qt6::Test Qt6::Widgets
  LABELS ui)

# The smoke test starts this helper under Xvfb (xcb); it is not a test of its own.
if(NOT VL42_TSAN)
  add_executable(toolkit_inputs_smoke_box ${CMAKE_CURRENT_LIST_DIR}/inputs_smoke_main.cpp)
  target_compile_options(toolkit_inputs_smoke_box PRIVATE ${VL42_WARNINGS})
  target_include_directories(toolkit_inputs_smoke_box PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(toolkit_inputs_smoke_box PRIVATE vl42_toolkit vl42_platform Qt6::Test Qt6::Widgets)
endif()

vl42_test(toolkit_inputs_smoke_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/inputs_smoke_test.cpp
  LIBS Qt6::Gui
  LABELS ui)
if(TARGET toolkit_inputs_smoke_tests)
  add_dependencies(toolkit_inputs_smoke_tests toolkit_inputs_smoke_box)
  target_compile_definitions(toolkit_inputs_smoke_tests PRIVATE
    INPUTS_SMOKE_HELPER="$<TARGET_FILE:toolkit_inputs_smoke_box>"
    INPUTS_SMOKE_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
endif()

# The main window's menu layouts, read from the real skin archive.
vl42_test(toolkit_menu_layout_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_layouts_test.cpp
  LIBS vl42_toolkit vl42_platform Qt6::Test Qt6::Widgets
  LABELS ui)
if(TARGET toolkit_menu_layout_tests)
  vl42_embed_skin(toolkit_menu_layout_tests)
endif()
