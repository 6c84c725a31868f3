# qv_add_gtest(<file> LIBS <libs...> [WIDGETS])
# Registers one GoogleTest source file as its own executable, named after its folder and file,
# and lets CTest discover its tests. WIDGETS gives it a QApplication instead of a QGuiApplication.
function(qv_add_gtest file)
  cmake_parse_arguments(T "WIDGETS" "" "LIBS" ${ARGN})
  get_filename_component(stem "${file}" NAME_WE)
  get_filename_component(dir "${file}" DIRECTORY)
  get_filename_component(suite "${dir}" NAME)
  set(target "${suite}_${stem}")
  add_executable(${target} "${file}")
  if(T_WIDGETS)
    target_link_libraries(${target} PRIVATE qv_testmain_widgets ${T_LIBS})
  else()
    target_link_libraries(${target} PRIVATE qv_testmain ${T_LIBS})
  endif()
  target_precompile_headers(${target} REUSE_FROM qv_testmain)
  # The rest of the test environment is set up by the test main.
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
