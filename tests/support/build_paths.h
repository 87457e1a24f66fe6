// Paths of this build, each defined for the test programs and libraries that use it by a source
// CMake generates (kestrin_build_paths in cmake/Kestrin.cmake) rather than given to every source
// with -D: the sources that use them then compile alike in every clone, and the compiler cache
// serves them to a new clone's build.
#pragma once

// The source folder the build was configured from (kestrin_testing: source_dir()).
extern const char kSourceDir[];
// The program, its test build (game entry a test function, accepting the synthetic executable)
// and its launcher, as the build folder holds them (test_app, test_tools).
extern const char kProgramPath[];
extern const char kTestProgramPath[];
extern const char kLauncherPath[];
// The stand-in for the NVIDIA management library (test_host).
extern const char kFakeNvmlPath[];
