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
