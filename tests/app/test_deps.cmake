# The start-up tests run the program as a user does, as a child process: the program itself,
# its launcher, and a test build of the same main whose game entry is a test function and
# whose accepted executable is the synthetic one of the test discs.
add_executable(kestrin-sdl3-test ${PROJECT_SOURCE_DIR}/app/main.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/startup_entry.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/support/boot_stand_ins.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/step_probe.cpp)
target_link_libraries(kestrin-sdl3-test PRIVATE kestrin_app kestrin_game kestrin_step_trace)
kestrin_build_paths(kestrin-sdl3-test kAppSourceDir ${PROJECT_SOURCE_DIR})
add_dependencies(${test_target} kestrin-sdl3 kestrin-sdl3-test kestrin_launcher)
# Each of these tests starts the program, some of them several times: two tests a shard.
set_target_properties(${test_target} PROPERTIES KESTRIN_TESTS_PER_SHARD 2)
# The synthetic disc the game boots from is built from the game code's own addresses.
target_link_libraries(${test_target} PRIVATE kestrin_fixtures kestrin_synthetic_game kestrin_step_trace)
kestrin_build_paths(${test_target} kProgramPath $<TARGET_FILE:kestrin-sdl3>
                    kTestProgramPath $<TARGET_FILE:kestrin-sdl3-test> kLauncherPath ${CMAKE_BINARY_DIR}/Play.sh)
