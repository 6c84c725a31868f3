# Run by CTest when it starts (through TEST_INCLUDE_FILES): lists the suites of one test
# executable and adds one test per suite. The list is kept beside the executable and made
# again only when the executable is newer.
# In: QV_TEST_EXE, QV_TEST_PREFIX, QV_TEST_WORKDIR, QV_TEST_CACHE.

if(NOT EXISTS "${QV_TEST_EXE}")
  add_test("${QV_TEST_PREFIX}/NOT_BUILT" "${QV_TEST_EXE}")
  return()
endif()

if(NOT EXISTS "${QV_TEST_CACHE}" OR "${QV_TEST_EXE}" IS_NEWER_THAN "${QV_TEST_CACHE}")
  if(NOT DEFINED ENV{QT_QPA_PLATFORM})
    set(ENV{QT_QPA_PLATFORM} offscreen)
  endif()
  execute_process(
    COMMAND "${QV_TEST_EXE}" --gtest_list_tests
    WORKING_DIRECTORY "${QV_TEST_WORKDIR}"
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    TIMEOUT 120)
  if(NOT result EQUAL 0)
    # Listing failed: one entry that runs everything, so the failure shows in the test run.
    file(WRITE "${QV_TEST_CACHE}" "add_test(\"${QV_TEST_PREFIX}/ALL\" \"${QV_TEST_EXE}\")\n")
  else()
    set(content "")
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
      # Suite lines start in the first column ("Suite." or "Prefix/Suite.  # TypeParam = …").
      if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
        set(suite "${CMAKE_MATCH_1}")
        string(APPEND content
          "add_test(\"${QV_TEST_PREFIX}/${suite}\" \"${QV_TEST_EXE}\" \"--gtest_filter=${suite}.*\")\n"
          "set_tests_properties(\"${QV_TEST_PREFIX}/${suite}\" PROPERTIES"
          " WORKING_DIRECTORY \"${QV_TEST_WORKDIR}\" ENVIRONMENT \"QT_QPA_PLATFORM=offscreen\")\n")
      endif()
    endforeach()
    file(WRITE "${QV_TEST_CACHE}" "${content}")
  endif()
endif()
include("${QV_TEST_CACHE}")
