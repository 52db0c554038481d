# Helpers that give every library the same shape. The targets, their folders and the targets each
# uses directly are listed once, in cmake/layers.txt (see there); these helpers read it and take the
# closure: a target links, and sees the folders of, every target it reaches through the table.
#   <folder>/                 sources in area folders, compiled into one library talvo_<target>
#   <folder>/testing/         test-only support library talvo_<target>_testing
#   <module>/tests/           GoogleTest sources, one test executable talvo_<module>_tests
#   <module>/bench/           Google Benchmark sources, one executable talvo_<module>_bench
#   <module>/fuzz/            libFuzzer targets, one executable per source (TALVO_BUILD_FUZZERS only)
# Includes are written from the repository root: #include "foundation/log/Log.h". Each target sees
# only its own folder and those of the targets it links: the build gives it an include folder of its
# own holding links to them (build/include/<target>/<folder> -> source folder).

# Reads the layer table into TALVO_LAYERS (the targets, in the table's order),
# TALVO_LAYER_FOLDER_<target> and TALVO_LAYER_USES_<target>: the closure of the target's direct
# edges, in the table's order.
function(talvo_read_layers file)
  # An edited table reconfigures the build.
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} lines)
  set(targets)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(POP_FRONT fields target folder)
    foreach(used IN LISTS fields)
      if(NOT used IN_LIST targets)
        message(FATAL_ERROR "layers.txt: ${target} uses ${used}, which is not listed above it")
      endif()
    endforeach()
    # A target names only targets above it, so their closures are complete already.
    set(reached ${fields})
    foreach(used IN LISTS fields)
      list(APPEND reached ${closure_${used}})
    endforeach()
    set(closure_${target})
    foreach(other IN LISTS targets)
      if(other IN_LIST reached)
        list(APPEND closure_${target} ${other})
      endif()
    endforeach()
    list(APPEND targets ${target})
    set(TALVO_LAYER_FOLDER_${target} ${folder} PARENT_SCOPE)
    set(TALVO_LAYER_USES_${target} ${closure_${target}} PARENT_SCOPE)
  endforeach()
  set(TALVO_LAYERS ${targets} PARENT_SCOPE)
endfunction()

# Gives `target` an include folder of its own with links to the given source folders.
function(talvo_expose_folders target scope)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  foreach(folder IN LISTS ARGN)
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${root}/${folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# The sources of a target's folder, without tests, benchmarks, fuzzers, testing support and the
# folders of other targets nested inside it.
function(talvo_folder_sources out folder)
  set(dir ${PROJECT_SOURCE_DIR}/${folder})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  list(FILTER sources EXCLUDE REGEX "^${dir}/(.*/)?(tests|bench|fuzz|testing)/")
  foreach(other IN LISTS TALVO_LAYERS)
    set(other_folder ${TALVO_LAYER_FOLDER_${other}})
    if(NOT other_folder STREQUAL folder AND other_folder MATCHES "^${folder}/")
      list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${other_folder}/")
    endif()
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# talvo_add_module(<target> [LIBS <libraries>...] [PRIVATE_LIBS <libraries>...] [SOURCES <extra>...])
# Library talvo_<target> from its folder in the layer table, linked to the closure of the targets it
# uses and to the external libraries given. A testing/ folder beside its sources becomes
# talvo_<target>_testing.
function(talvo_add_module target)
  cmake_parse_arguments(ARG "" "" "LIBS;PRIVATE_LIBS;SOURCES" ${ARGN})
  set(folder ${TALVO_LAYER_FOLDER_${target}})
  if(NOT folder)
    message(FATAL_ERROR "talvo_add_module: ${target} is not in cmake/layers.txt")
  endif()
  talvo_folder_sources(sources ${folder})
  set(name talvo_${target})
  set(kind STATIC)
  if(NOT sources AND NOT ARG_SOURCES)
    set(kind INTERFACE)
  endif()
  add_library(${name} ${kind} ${sources} ${ARG_SOURCES})
  set(uses)
  foreach(used IN LISTS TALVO_LAYER_USES_${target})
    list(APPEND uses talvo_${used})
  endforeach()
  if(kind STREQUAL INTERFACE)
    target_link_libraries(${name} INTERFACE ${uses} ${ARG_LIBS})
    talvo_expose_folders(${name} INTERFACE ${folder})
  else()
    target_link_libraries(${name} PUBLIC ${uses} ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    talvo_expose_folders(${name} PUBLIC ${folder})
  endif()

  # Benchmarks and fuzzers may use a testing library too (DEPS talvo_<target>_testing); it has
  # GoogleTest only in builds with tests.
  set(testing_dir ${PROJECT_SOURCE_DIR}/${folder}/testing)
  if((TALVO_BUILD_TESTS OR TALVO_BUILD_BENCHMARKS OR TALVO_BUILD_FUZZERS) AND EXISTS ${testing_dir})
    file(GLOB testing_sources CONFIGURE_DEPENDS ${testing_dir}/*.cpp)
    set(testing ${name}_testing)
    set(testing_uses)
    foreach(used IN LISTS TALVO_LAYER_USES_${target})
      if(TARGET talvo_${used}_testing)
        list(APPEND testing_uses talvo_${used}_testing)
      endif()
    endforeach()
    if(TALVO_BUILD_TESTS)
      list(APPEND testing_uses GTest::gmock GTest::gtest)
    endif()
    if(testing_sources)
      add_library(${testing} STATIC ${testing_sources})
      target_link_libraries(${testing} PUBLIC ${name} ${testing_uses})
      target_compile_definitions(${testing} PUBLIC TALVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    else()
      add_library(${testing} INTERFACE)
      target_link_libraries(${testing} INTERFACE ${name} ${testing_uses})
      target_compile_definitions(${testing} INTERFACE TALVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    endif()
  endif()
endfunction()

# The targets of a module (the layer-table targets whose folder is <module> or below it) and their
# testing libraries: what the module's tests, benchmarks and fuzzers link.
function(talvo_module_targets out module)
  set(result)
  foreach(target IN LISTS TALVO_LAYERS)
    set(folder ${TALVO_LAYER_FOLDER_${target}})
    if((folder STREQUAL module OR folder MATCHES "^${module}/") AND TARGET talvo_${target})
      list(APPEND result talvo_${target})
      if(TARGET talvo_${target}_testing)
        list(APPEND result talvo_${target}_testing)
      endif()
      foreach(used IN LISTS TALVO_LAYER_USES_${target})
        if(TARGET talvo_${used}_testing)
          list(APPEND result talvo_${used}_testing)
        endif()
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# talvo_add_tests(<module> [SUITE <sub>] [DEPS <libraries>...])
# Builds <module>/tests/*.cpp against every target of the module, labelled <module>. With SUITE,
# builds <module>/tests/<sub>/*.cpp into its own executable talvo_<module>_<sub>_tests, labelled
# <module>_<sub>, so that the suite can be built and run alone (for example under ThreadSanitizer:
# ctest -L <sub>).
function(talvo_add_tests module)
  cmake_parse_arguments(ARG "" "SUITE" "DEPS" ${ARGN})
  if(NOT TALVO_BUILD_TESTS)
    return()
  endif()
  set(test_dir ${PROJECT_SOURCE_DIR}/${module}/tests)
  set(target talvo_${module}_tests)
  set(label ${module})
  if(ARG_SUITE)
    set(test_dir ${test_dir}/${ARG_SUITE})
    set(target talvo_${module}_${ARG_SUITE}_tests)
    set(label ${module}_${ARG_SUITE})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${test_dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  talvo_module_targets(libraries ${module})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${libraries} ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  talvo_expose_folders(${target} PRIVATE ${module}/tests)
  # Tests find their fixtures relative to the repository root (and ../shared/testdata beside it).
  target_compile_definitions(${target} PRIVATE TALVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES LABELS ${label} TIMEOUT 300
    DISCOVERY_TIMEOUT 60)
endfunction()

# talvo_add_bench(<module> [DEPS <libraries>...])
function(talvo_add_bench module)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT TALVO_BUILD_BENCHMARKS)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${module}/bench/*.cpp)
  if(NOT sources)
    return()
  endif()
  talvo_module_targets(libraries ${module})
  list(FILTER libraries EXCLUDE REGEX "_testing$")
  add_executable(talvo_${module}_bench ${sources})
  target_link_libraries(talvo_${module}_bench PRIVATE ${libraries} ${ARG_DEPS} benchmark::benchmark)
  talvo_expose_folders(talvo_${module}_bench PRIVATE ${module}/bench)
  target_compile_definitions(talvo_${module}_bench PRIVATE TALVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# talvo_add_fuzzers(<module> [DEPS <libraries>...])
# Builds each <module>/fuzz/<Name>.cpp into talvo_<module>_fuzz_<Name> against the module's targets.
function(talvo_add_fuzzers module)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT TALVO_BUILD_FUZZERS)
    return()
  endif()
  talvo_module_targets(libraries ${module})
  list(FILTER libraries EXCLUDE REGEX "_testing$")
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${module}/fuzz/*.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    add_executable(talvo_${module}_fuzz_${stem} ${source})
    target_link_libraries(talvo_${module}_fuzz_${stem} PRIVATE ${libraries} ${ARG_DEPS})
    target_link_options(talvo_${module}_fuzz_${stem} PRIVATE -fsanitize=fuzzer)
  endforeach()
endfunction()

# talvo_add_program(<target> <executable> <sources>...): a program from a layer-table row (its folder
# and the closure of what it uses), linked like a library target.
function(talvo_add_program target executable)
  add_executable(${executable} ${ARGN})
  set(uses)
  foreach(used IN LISTS TALVO_LAYER_USES_${target})
    list(APPEND uses talvo_${used})
  endforeach()
  target_link_libraries(${executable} PRIVATE ${uses})
  talvo_expose_folders(${executable} PRIVATE ${TALVO_LAYER_FOLDER_${target}})
endfunction()

# talvo_add_back_end(<module> <target> OUTPUT_DIRECTORY <dir> [LIBS <libraries>...])
# A shared module <module>.so that a program loads when it first needs it (host/app/BackEndModule.h),
# built from the sources of layer-table target <target> and linked only to the external libraries
# given: what it uses of the project's other targets it takes from the program that loads it, which
# exports the project's symbols (talvo_export_project_symbols), so that there is one copy of each
# (one log, one engine). The module exports the project's symbols and its C entries, nothing else:
# its copies of library templates stay its own, never offered to the libraries it loads.
function(talvo_add_back_end module target)
  cmake_parse_arguments(ARG "" "OUTPUT_DIRECTORY" "LIBS" ${ARGN})
  talvo_folder_sources(sources ${TALVO_LAYER_FOLDER_${target}})
  add_library(${module} MODULE ${sources})
  set_target_properties(${module} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY})
  target_include_directories(${module} PRIVATE $<TARGET_PROPERTY:talvo_${target},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${module} PRIVATE $<TARGET_PROPERTY:talvo_${target},COMPILE_DEFINITIONS>)
  target_compile_options(${module} PRIVATE $<TARGET_PROPERTY:talvo_${target},COMPILE_OPTIONS>)
  target_link_libraries(${module} PRIVATE ${ARG_LIBS})
  set(map ${PROJECT_SOURCE_DIR}/cmake/back-end.map)
  target_link_options(${module} PRIVATE -Wl,--version-script=${map})
  set_property(TARGET ${module} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

# Exports the project's symbols from a program, for the back-end modules it loads.
function(talvo_export_project_symbols program)
  set(list ${PROJECT_SOURCE_DIR}/cmake/project-symbols.list)
  target_link_options(${program} PRIVATE -Wl,--dynamic-list=${list})
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${list})
endfunction()
