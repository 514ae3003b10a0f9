# lorivex_add_test(<name> LABEL <unit|gui|wine> [OWN_DISPLAY] [TIMEOUT s] SOURCES ... LIBS ...)
# One GoogleTest executable registered with CTest as a single test, so a
# GUI program that owns one display and one event loop stays one process.
function(lorivex_add_test name)
  cmake_parse_arguments(T "OWN_DISPLAY" "LABEL;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Test sources include their helpers relative to the repository root.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
  # Window tests on the shared display run one at a time: keystrokes and
  # focus would otherwise reach another test's window. Tests that start
  # their own X server say OWN_DISPLAY.
  if(T_LABEL STREQUAL "gui" AND NOT T_OWN_DISPLAY)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK shared_display)
  endif()
  if(T_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
endfunction()
