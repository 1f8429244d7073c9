# The toolkit core: windows, message loops, paint manager, layout builder and stock
# controls, driven through real input on offscreen windows.
find_package(Qt6 REQUIRED COMPONENTS Test)

vl42_test(toolkit_core_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/builder_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/observer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_thread_calls_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_helpers_test.cpp
  LIBS vl42_toolkit vl42_platform Qt6::Test Qt6::Widgets
  LABELS ui)
