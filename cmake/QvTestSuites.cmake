# Run by CTest when it starts (through TEST_INCLUDE_FILES): lists the suites of one test
# executable and adds one test per batch of suites. The list is kept beside the executable and made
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
    # Suites are run in batches of whole suites of at least QV_TEST_BATCH tests each, in the
    # executable's order: a process costs start-up, the first window's resources and the leak
    # check at its end, which for small suites is more than the tests themselves. The entry is
    # named after its suites, so `ctest -R <folder>/<Suite>` still finds the batch that runs a
    # suite. Batches of 24 tests instead of 12 (63 processes instead of 105) took the sum of the
    # batch times from 417 to 391 seconds.
    set(QV_TEST_BATCH 24)
    # Suites that take far longer than the others (a walk through every menu, the walk of every
    # command and the buttons of its dialogs, the planner's day, programs sharing one database):
    # their batches start first, so that on few cores the run does not end waiting for one of
    # them started last.
    set(QV_SLOW_SUITES WindowCommands PlannerDay EventDatabaseProcesses AutoSeatingSameAsLiteralA
        ServerCommands CommandSettling)
    set(content "")
    set(names "")
    set(filter "")
    set(count 0)
    string(REPLACE "\n" ";" lines "${listing}")
    list(APPEND lines "<end>")
    foreach(line IN LISTS lines)
      # Suite lines start in the first column ("Suite." or "Prefix/Suite.  # TypeParam = …"),
      # test lines with two blanks.
      set(suite "")
      if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
        set(suite "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^  [A-Za-z0-9_/]")
        math(EXPR count "${count} + 1")
        continue()
      elseif(NOT line STREQUAL "<end>")
        continue()
      endif()
      # A suite begins, or the listing ends: close the batch when it is full or at the end.
      if(names AND (count GREATER_EQUAL QV_TEST_BATCH OR line STREQUAL "<end>"))
        set(cost "")
        foreach(slow IN LISTS QV_SLOW_SUITES)
          if(",${names}," MATCHES ",${slow},")
            set(cost " COST 1000")
          endif()
        endforeach()
        string(APPEND content
          "add_test(\"${QV_TEST_PREFIX}/${names}\" \"${QV_TEST_EXE}\" \"--gtest_filter=${filter}\")\n"
          "set_tests_properties(\"${QV_TEST_PREFIX}/${names}\" PROPERTIES"
          " WORKING_DIRECTORY \"${QV_TEST_WORKDIR}\" ENVIRONMENT \"QT_QPA_PLATFORM=offscreen\"${cost})\n")
        set(names "")
        set(filter "")
        set(count 0)
      endif()
      if(suite)
        if(names)
          string(APPEND names ",${suite}")
          string(APPEND filter ":${suite}.*")
        else()
          set(names "${suite}")
          set(filter "${suite}.*")
        endif()
      endif()
    endforeach()
    file(WRITE "${QV_TEST_CACHE}" "${content}")
  endif()
endif()
include("${QV_TEST_CACHE}")
