# Helpers that give every module the same shape:
#   <module>/            sources in area folders, compiled into one library talvo_<module>
#   <module>/tests/      GoogleTest sources, one test executable talvo_<module>_tests
#   <module>/bench/      Google Benchmark sources, one executable talvo_<module>_bench
#   <module>/fuzz/       libFuzzer targets, one executable per source (TALVO_BUILD_FUZZERS only)
# Includes are written from the repository root: #include "foundation/log/Log.h".

# talvo_add_module(<name> [DIR <folder>] [EXCLUDE <subfolder>...] [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
function(talvo_add_module name)
  cmake_parse_arguments(ARG "" "DIR" "EXCLUDE;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
  list(FILTER sources EXCLUDE REGEX "^${ARG_DIR}/(tests|bench|fuzz)/")
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${ARG_DIR}/${sub}/")
  endforeach()
  add_library(talvo_${name} STATIC ${sources})
  target_include_directories(talvo_${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(talvo_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# talvo_add_tests(<name> [DIR <folder>] [SUITE <sub>] [DEPS <targets>...] [LABELS <labels>...])
# Builds <folder>/tests/*.cpp (default: the current folder) against talvo_<name>, labelled <name>.
# With SUITE, builds <folder>/tests/<sub>/*.cpp into its own executable talvo_<name>_<sub>_tests,
# labelled <name>_<sub>, so that the suite can be built and run alone (for example under
# ThreadSanitizer: ctest -L <sub>).
function(talvo_add_tests name)
  cmake_parse_arguments(ARG "" "DIR;SUITE" "DEPS;LABELS" ${ARGN})
  if(NOT TALVO_BUILD_TESTS)
    return()
  endif()
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(test_dir ${ARG_DIR}/tests)
  set(target talvo_${name}_tests)
  set(label ${name})
  if(ARG_SUITE)
    set(test_dir ${test_dir}/${ARG_SUITE})
    set(target talvo_${name}_${ARG_SUITE}_tests)
    set(label ${name}_${ARG_SUITE})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${test_dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE talvo_${name} ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  # Tests find their fixtures relative to the repository root (and ../shared/testdata beside it).
  target_compile_definitions(${target} PRIVATE TALVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES LABELS "${label};${ARG_LABELS}" TIMEOUT 300
    DISCOVERY_TIMEOUT 60)
endfunction()

# talvo_add_bench(<name> [DIR <folder>] [DEPS <targets>...])
function(talvo_add_bench name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  if(NOT TALVO_BUILD_BENCHMARKS)
    return()
  endif()
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/bench/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(talvo_${name}_bench ${sources})
  target_link_libraries(talvo_${name}_bench PRIVATE talvo_${name} ${ARG_DEPS} benchmark::benchmark)
endfunction()

# talvo_add_fuzzers(<name> [DEPS <targets>...])
# Builds each <module>/fuzz/<Stem>.cpp into talvo_<name>_fuzz_<Stem> against talvo_<name>.
function(talvo_add_fuzzers name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT TALVO_BUILD_FUZZERS)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    add_executable(talvo_${name}_fuzz_${stem} ${source})
    target_link_libraries(talvo_${name}_fuzz_${stem} PRIVATE talvo_${name} ${ARG_DEPS})
    target_link_options(talvo_${name}_fuzz_${stem} PRIVATE -fsanitize=fuzzer)
  endforeach()
endfunction()
