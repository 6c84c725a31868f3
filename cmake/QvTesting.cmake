# qv_add_test_executable(<target> FILES <files...> LIBS <libs...> [WIDGETS])
# One GoogleTest executable per subsystem folder. WIDGETS gives it a QApplication instead of
# a QGuiApplication. CTest runs it once per batch of whole suites (see QvTestSuites.cmake),
# named after them, so `ctest -R <folder>/<Suite>` runs the batch with that suite; a single test
# runs as `<target> --gtest_filter=Suite.Test`.
function(qv_add_test_executable target)
  cmake_parse_arguments(T "WIDGETS" "" "FILES;LIBS" ${ARGN})
  add_executable(${target} ${T_FILES})
  # The reader of .xls workbooks is found beside the executable, as the program finds it.
  add_dependencies(${target} quorvel-xls-reader)
  if(T_WIDGETS)
    target_link_libraries(${target} PRIVATE qv_testmain_widgets ${T_LIBS})
  else()
    target_link_libraries(${target} PRIVATE qv_testmain ${T_LIBS})
  endif()
  if(QV_UNITY)
    qv_speed_up_compile(${target} BATCH ${QV_TEST_UNITY_BATCH} ${T_FILES})
  else()
    target_precompile_headers(${target} REUSE_FROM qv_testmain)
  endif()
  qv_enable_automoc(${target} ${T_FILES})
  if(QV_SANITIZE)
    # Test code is mostly macros and fixtures: unoptimised it compiles in less than half the
    # time, while the code under test keeps the libraries' -Og. Test helpers that compute much
    # (the reference seater) are libraries of their own, built with optimisation.
    # Without debug information too: a sanitizer report still names the test's functions, and
    # the code under test keeps its line tables.
    # The checks for undefined behaviour stay with the code under test (the libraries) and the
    # run-time: in the test code they cost a sixth of its compile time and check only the tests'
    # own arithmetic. AddressSanitizer stays on in test code too, for the heap, the globals and
    # stack buffers, but without poisoning each local variable when its scope ends: test bodies
    # are long runs of temporaries (every assertion makes some), and marking their scopes took a
    # quarter of a test batch's compile time. The libraries keep that check.
    target_compile_options(${target} PRIVATE -O0 -g0 -fno-sanitize=undefined
                                             -fno-sanitize-address-use-after-scope)
  endif()

  # The suites are listed when CTest starts, as gtest_discover_tests(PRE_TEST) does, but one
  # CTest entry per batch of suites instead of per test: a process per test case costs more
  # than the tests themselves.
  string(REGEX REPLACE "_tests$" "" prefix "${target}")
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  file(GENERATE OUTPUT "${script}" CONTENT
"set(QV_TEST_EXE \"$<TARGET_FILE:${target}>\")
set(QV_TEST_PREFIX \"${prefix}\")
set(QV_TEST_WORKDIR \"${CMAKE_CURRENT_BINARY_DIR}\")
set(QV_TEST_CACHE \"${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_list.cmake\")
include(\"${PROJECT_SOURCE_DIR}/cmake/QvTestSuites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
