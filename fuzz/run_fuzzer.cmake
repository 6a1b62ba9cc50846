# Runs a fuzz target for a while on a fresh working corpus seeded from its
# seed folder, so that runs neither share nor grow the seeds:
#   cmake -DFUZZER=<program> -DSEEDS=<folder> -DWORK=<folder> -DSECONDS=<n>
#         -P run_fuzzer.cmake
# A crash, a leak, a hang or a broken rule fails it; the input that did it
# is left in WORK/artifacts. An input may take a second or two on a busy
# machine, so only one that runs for a minute counts as a hang.
foreach(variable FUZZER SEEDS WORK SECONDS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "run_fuzzer.cmake: ${variable} is not set")
  endif()
endforeach()
if(NOT IS_DIRECTORY "${SEEDS}")
  message(FATAL_ERROR "run_fuzzer.cmake: no seed folder ${SEEDS}")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/artifacts")
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -timeout=60
          -print_final_stats=1 -artifact_prefix=${WORK}/artifacts/
          "${WORK}/corpus" "${SEEDS}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${status}); see ${WORK}/artifacts")
endif()
