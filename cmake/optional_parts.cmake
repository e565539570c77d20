# The tests, the benchmarks and the fuzzers each need tools the programs do not. Each part is
# on by default where the machine has its tools and off where it lacks them, with one line
# saying which part is off and why, so that a packager's first configure builds the programs.
# A part turned on by hand (scripts/test turns on all three) stops the configure instead, with
# the Debian packages to install.

find_package(GTest QUIET)
find_package(benchmark QUIET)

# clang++ that can build a fuzzer at all: Debian's clang package, and libFuzzer from
# libclang-rt-14-dev. The tree builds with the default compiler; only the fuzzers use clang.
function(modeler_probe_fuzzer result)
  find_program(MODELER_CLANGXX clang++)
  set(works FALSE)
  if(MODELER_CLANGXX)
    set(probe ${CMAKE_BINARY_DIR}/fuzzer_probe.cpp)
    file(WRITE ${probe}
         "#include <cstddef>\n#include <cstdint>\n"
         "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
    execute_process(COMMAND ${MODELER_CLANGXX} -fsanitize=fuzzer,address ${probe}
                            -o ${CMAKE_BINARY_DIR}/fuzzer_probe
                    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
    if(probe_result EQUAL 0)
      set(works TRUE)
    endif()
  endif()
  set(${result} ${works} PARENT_SCOPE)
endfunction()
# Probed only when the fuzzers may be built: it compiles and links a program.
if(NOT DEFINED MODELER_FUZZ OR MODELER_FUZZ)
  modeler_probe_fuzzer(MODELER_FUZZER_WORKS)
else()
  set(MODELER_FUZZER_WORKS FALSE)
endif()

set(fuzz_default OFF)
if(GTest_FOUND AND MODELER_FUZZER_WORKS)
  set(fuzz_default ON)
endif()
option(MODELER_TESTS "Build the tests (needs GoogleTest)" ${GTest_FOUND})
option(MODELER_BENCH "Build the benchmarks (needs Google Benchmark)" ${benchmark_FOUND})
option(MODELER_FUZZ "Build the fuzzers with the tests (needs clang++ with libFuzzer)"
       ${fuzz_default})

# modeler_optional_part(option name found packages): one line for a part that is off, or a
# stop for a part asked for whose tools are missing.
function(modeler_optional_part option name found packages)
  if(${option} AND NOT found)
    message(FATAL_ERROR "${option}=ON, but ${name} cannot be built: install the Debian "
                        "packages ${packages}, or configure with -D${option}=OFF.")
  elseif(NOT ${option} AND NOT found)
    message(STATUS "${name}: off, for want of ${packages} (-D${option}=ON stops if missing)")
  elseif(NOT ${option})
    message(STATUS "${name}: off, as asked (-D${option}=OFF)")
  endif()
endfunction()
modeler_optional_part(MODELER_TESTS "Tests" "${GTest_FOUND}" "libgtest-dev libgmock-dev")
modeler_optional_part(MODELER_BENCH "Benchmarks" "${benchmark_FOUND}" "libbenchmark-dev")
if(NOT MODELER_TESTS)
  message(STATUS "Fuzzers: off, as they are built with the tests")
elseif(MODELER_SANITIZE)
  message(STATUS "Fuzzers: off in a sanitizer build, as they carry sanitizers of their own")
else()
  modeler_optional_part(MODELER_FUZZ "Fuzzers" "${MODELER_FUZZER_WORKS}"
                        "clang libclang-rt-14-dev")
endif()
