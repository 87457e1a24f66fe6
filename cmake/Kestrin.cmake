# Helpers shared by every area of the tree.
#
# kestrin_area(<target> [WHOLE] [DIR <dir>] [DEPS <libs>...])
#   A static library made of every .cpp under <dir> (default: the current folder),
#   excluding *_bench.cpp. Adding a source file needs no CMake edit. WHOLE: every user links
#   the whole library (<target>_lib, behind the name <target>), so that what its sources
#   register at start-up (OS handlers) is never dropped by the linker.
#
# kestrin_tests(<target> [DIR <dir>] [DEPS <libs>...] [HEADERS <headers target>] [BATCH <n>])
#   A GoogleTest executable made of every .cpp under <dir>, linked with the test machine,
#   registered with CTest test by test (`ctest -R Suite.Name` runs one) or, when ctest runs
#   with KESTRIN_TEST_SHARDS set in its environment, as a few shards that together run every
#   test (GoogleTest's own sharding: one process a shard instead of one a test; the shards
#   are named <target>:<i>/<n>, and each leaves its tests' times in
#   <build>/test-times/<target>-<i>.json). KESTRIN_TEST_SHARDS gives the tests a shard runs
#   (25 when it is no number); a program whose tests are few and slow, or that sets up costly
#   fixtures once per shard, sets its own in its target property KESTRIN_TESTS_PER_SHARD.
#   HEADERS: with KESTRIN_PCH, its sources start from the headers precompiled by
#   kestrin_test_headers(<headers target> ...).
#   BATCH: with KESTRIN_UNITY, the sources per unity batch (0: the whole program in one);
#   default KESTRIN_UNITY_BATCH.
#
# kestrin_benchmark(<target> SOURCES <files>... [DEPS <libs>...])
#   A Google Benchmark executable; never run by CTest.
#
# kestrin_unity(<target> <batch>)
#   With KESTRIN_UNITY: <target> compiles its sources in the source tree in unity batches of
#   <batch> sources each (0: all in one), in the order the target lists them; those added to the
#   target later in the same folder (target_sources) join them. Each batch is a generated source
#   that includes its sources by their paths in the tree, found through the include path, not
#   by the clone's folder as CMake's own unity batches do: a batch then reads the same in every
#   clone, and the compiler cache finds a new clone's batch without running the preprocessor
#   (a game test program's batch took 3.5-6 s a compile that way, warm). A source marked
#   SKIP_UNITY_BUILD_INCLUSION, or with compile options or definitions of its own, compiles on
#   its own.
#
# kestrin_build_paths(<target> <name> <path> [<name> <path>]...)
#   Gives <target>'s sources paths of this build (the source folder, programs the build makes;
#   generator expressions allowed) as `extern const char <name>[]`, defined in a small source
#   generated for <target> and compiled on its own, outside any unity batch. A path given with
#   -D instead makes every source of the target (or its batch) differ from one clone to the
#   next, and the compiler cache cannot serve a new clone's build of them.

function(kestrin_area target)
  cmake_parse_arguments(A "WHOLE" "DIR" "DEPS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "_bench\\.cpp$")
  if(srcs AND A_WHOLE)
    add_library(${target}_lib STATIC ${srcs})
    target_include_directories(${target}_lib PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target}_lib PUBLIC ${A_DEPS})
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}_lib>")
  elseif(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${A_DEPS})
  else()
    # An area with no code yet still gives its dependants its include path and its deps.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${A_DEPS})
  endif()
endfunction()

function(kestrin_tests target)
  cmake_parse_arguments(A "" "DIR;HEADERS;BATCH" "DEPS" ${ARGN})
  if(NOT DEFINED A_BATCH)
    set(A_BATCH ${KESTRIN_UNITY_BATCH})
  endif()
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE kestrin_testing ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  kestrin_test_compile_options(${target})
  kestrin_unity(${target} ${A_BATCH})
  if(A_HEADERS AND KESTRIN_PCH)
    target_precompile_headers(${target} REUSE_FROM ${A_HEADERS})
    kestrin_pch_user(${target})
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  kestrin_test_shards(${target})
endfunction()

# Test sources are many large files of fixtures and expectations whose own speed does not
# matter (the code under test keeps the build's optimisation): they build at -O0 with line
# tables only. Against -O1 that takes a fifth off their compile (mostly the code generation of
# the many fakes' instantiations) and adds about a third to the tests' own CPU time, a few
# seconds a program; under the sanitizers, whose instrumentation doubles the compile, it takes
# a third off.
#
# KESTRIN_TEST_DEBUG_INFO gives the test sources other debug information than the code under test:
# CI's sanitizer build keeps line tables for the code it checks and none for the tests, whose
# frames a report still names by function (a tenth off their instrumented compile).
#
# Under the sanitizers the tests leave out the dynamic-type (vptr) check: the only classes with
# virtual functions they meet are the test framework's own (the game and the runtime have none
# but the audio sink, whose code keeps the check), and instrumenting every call into those took
# a fifth of a test batch's compile.
function(kestrin_test_compile_options target)
  set(debug_info -g1)
  if(KESTRIN_TEST_DEBUG_INFO)
    set(debug_info ${KESTRIN_TEST_DEBUG_INFO})
  elseif(KESTRIN_DEBUG_INFO)
    set(debug_info ${KESTRIN_DEBUG_INFO})
  endif()
  target_compile_options(${target} PRIVATE -O0 ${debug_info})
  if(KESTRIN_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=vptr)
  endif()
endfunction()

# kestrin_test_headers(<target> HEADERS <headers>... DEPS <libs>...)
#   With KESTRIN_PCH: the headers precompiled once for every test program that names <target>
#   (kestrin_tests ... HEADERS <target>). A precompiled header serves only compiles with the
#   flags it was made with, so <target> links the DEPS those programs link and compiles as
#   their sources do; a program whose flags differ fails to build (-Winvalid-pch) rather than
#   quietly parsing the headers again. A header is given as it is included: <name> or
#   [["path/from/the/root.h"]].
function(kestrin_test_headers target)
  cmake_parse_arguments(A "" "" "HEADERS;DEPS" ${ARGN})
  if(NOT KESTRIN_PCH)
    return()
  endif()
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "// The source the precompiled header ${target} is made for.\n")
  add_library(${target} OBJECT ${stub})
  # Compiled as the test programs' sources are: position-independent as an executable's.
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${target} PRIVATE -fPIE)
  target_link_libraries(${target} PRIVATE kestrin_testing ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  kestrin_test_compile_options(${target})
  target_precompile_headers(${target} PRIVATE ${A_HEADERS})
  kestrin_pch_user(${target})
endfunction()

# A target that makes or uses a precompiled header: an unusable one is an error where warnings
# are, and the compiler cache (when it is the launcher) is told what it needs to cache such
# compiles by their sources and headers rather than run the preprocessor on each: the
# header's own macros and time macros (no test source uses __DATE__ or __TIME__) are not
# part of a compile's identity.
function(kestrin_pch_user target)
  target_compile_options(${target} PRIVATE -Winvalid-pch)
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
                          "env;CCACHE_SLOPPINESS=pch_defines,time_macros;${CMAKE_CXX_COMPILER_LAUNCHER}")
  endif()
endfunction()

# Replaces the CTest script gtest_discover_tests just added to this folder (the one that
# registers each discovered test) with one that, at ctest's start, registers either those
# tests or the shards (see kestrin_tests).
function(kestrin_test_shards target)
  get_property(scripts DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  list(POP_BACK scripts each_test)
  string(REGEX REPLACE "_include\\.cmake$" "_tests.cmake" tests_file "${each_test}")
  set(shards ${CMAKE_CURRENT_BINARY_DIR}/${target}_shards.cmake)
  set(content [=[
set(tests_file "@tests_file@")
if(DEFINED ENV{KESTRIN_TEST_SHARDS} AND EXISTS "${tests_file}")
  set(per_shard "$<TARGET_PROPERTY:@target@,KESTRIN_TESTS_PER_SHARD>")
  if(NOT per_shard)
    set(per_shard "$ENV{KESTRIN_TEST_SHARDS}")
  endif()
  if(NOT per_shard MATCHES "^[1-9][0-9]*$")
    set(per_shard 25)
  endif()
  file(STRINGS "${tests_file}" tests REGEX "^add_test\\(")
  list(LENGTH tests count)
  math(EXPR n "(${count} + ${per_shard} - 1) / ${per_shard}")
  if(n LESS 1)
    set(n 1)
  endif()
  foreach(i RANGE 1 ${n})
    math(EXPR index "${i} - 1")
    set(name "@target@:${i}/${n}")
    add_test("${name}" "$<TARGET_FILE:@target@>" --gtest_also_run_disabled_tests
      "--gtest_output=json:@CMAKE_BINARY_DIR@/test-times/@target@-${i}.json")
    set_tests_properties("${name}" PROPERTIES
      WORKING_DIRECTORY "@CMAKE_CURRENT_BINARY_DIR@"
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${n};GTEST_SHARD_INDEX=${index}"
      TIMEOUT 1800)
  endforeach()
else()
  include("@each_test@")
endif()
]=])
  string(CONFIGURE "${content}" content @ONLY)
  file(GENERATE OUTPUT ${shards} CONTENT "${content}")
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${scripts} ${shards})
endfunction()

function(kestrin_benchmark target)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT KESTRIN_BENCHMARKS)
    return()
  endif()
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# kestrin_game_subsystem(<name> [DEPS <libs>...])
#   Called from game/<name>/CMakeLists.txt: the library kestrin_game_<name> of every .cpp in
#   the folder, linked whole into kestrin_game so that the functions it registers at start-up
#   are never dropped by the linker.
#   A game subsystem links runtime/core, other game subsystems (the layer among them) and the
#   plain system libraries of KESTRIN_GAME_SYSTEM_LIBS only: game code reaches the rest of the
#   runtime through the function table, OS imports and indirect calls, and the build refuses
#   any other dependency.
#   A game subsystem among the DEPS is linked whole as well: one library may not be linked
#   both whole and plain in one program.
#
# System libraries game code may call directly: each keeps no state of its own beyond what its
# caller hands it, so game state stays in guest memory. zlib: the game's inflater runs on the
# host's, with its state in blocks of guest memory (game/libc).
set(KESTRIN_GAME_SYSTEM_LIBS ZLIB::ZLIB)
function(kestrin_game_subsystem name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  set(deps)
  foreach(d ${A_DEPS})
    if(d MATCHES "^kestrin_game_")
      list(APPEND deps "$<LINK_LIBRARY:WHOLE_ARCHIVE,${d}>")
    elseif(d IN_LIST KESTRIN_GAME_SYSTEM_LIBS)
      list(APPEND deps ${d})
    else()
      message(FATAL_ERROR "game/${name}: a game subsystem links runtime/core, game subsystems and "
                          "${KESTRIN_GAME_SYSTEM_LIBS} only, not ${d}")
    endif()
  endforeach()
  kestrin_area(kestrin_game_${name} DEPS kestrin_core ${deps})
  # In unity builds a subsystem is one batch (KESTRIN_GAME_UNITY_BATCH 0): every source includes
  # the same large headers, and its own code is small beside them. Its sources' file-local names
  # must then differ from each other's (docs/architecture.md, House rules).
  if(TARGET kestrin_game_${name})
    get_target_property(type kestrin_game_${name} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      kestrin_unity(kestrin_game_${name} ${KESTRIN_GAME_UNITY_BATCH})
    endif()
  endif()
  target_link_libraries(kestrin_game INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,kestrin_game_${name}>")
endfunction()

function(kestrin_unity target batch)
  if(KESTRIN_UNITY)
    # Deferred to the end of the folder, so that sources added after the target's creation
    # join its batches.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _kestrin_unity_batches [[${target}]] [[${batch}]])")
  endif()
endfunction()

function(_kestrin_unity_batches target batch)
  get_target_property(sources ${target} SOURCES)
  set(members)
  foreach(source ${sources})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${path} NORMALIZE in_tree)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${path} NORMALIZE in_build)
    if(NOT in_tree OR in_build OR NOT path MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    get_source_file_property(skip ${source} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(options ${source} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    get_source_file_property(definitions ${source} TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
    if(skip OR options OR definitions)
      continue()
    endif()
    list(APPEND members ${path})
  endforeach()
  list(LENGTH members count)
  if(count LESS 2)
    return()
  endif()
  if(batch LESS 1)
    set(batch ${count})
  endif()
  set(index 0)
  set(content)
  set(in_batch 0)
  foreach(path ${members})
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL batch)
      _kestrin_unity_write(${target} ${index} "${content}")
      math(EXPR index "${index} + 1")
      set(content)
      set(in_batch 0)
    endif()
  endforeach()
  if(in_batch GREATER 0)
    _kestrin_unity_write(${target} ${index} "${content}")
  endif()
  # Compiled through their batches only: taken off this target's sources (not marked as headers,
  # which would take them off every target of the folder that compiles them).
  get_target_property(sources ${target} SOURCES)
  set(kept)
  foreach(source ${sources})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE path)
    if(NOT path IN_LIST members)
      list(APPEND kept ${source})
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
endfunction()

function(_kestrin_unity_write target index content)
  set(batch_source ${CMAKE_CURRENT_BINARY_DIR}/Unity/${target}/unity_${index}.cpp)
  file(CONFIGURE OUTPUT ${batch_source} CONTENT "// A unity batch of ${target}, generated by CMake (kestrin_unity).\n${content}" @ONLY)
  target_sources(${target} PRIVATE ${batch_source})
endfunction()

function(kestrin_build_paths target)
  set(content "// Paths of this build, generated by CMake (kestrin_build_paths in cmake/Kestrin.cmake).\n")
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args name path)
    string(APPEND content "extern const char ${name}[] = \"${path}\";\n")
  endwhile()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_build_paths.cpp)
  file(GENERATE OUTPUT ${source} CONTENT "${content}")
  target_sources(${target} PRIVATE ${source})
  set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
                              SKIP_PRECOMPILE_HEADERS ON)
endfunction()
