// What the program knows of its own build. Each is defined in a source of its own rather than
// given to main.cpp with -D or time macros: main.cpp then compiles alike in every clone and
// every build, and the compiler cache serves it to the next one.
#pragma once

// The source folder the program was built from (a source CMake generates: kestrin_build_paths).
extern const char kAppSourceDir[];
// When the program was built, as "Mmm dd yyyy hh:mm:ss" (app/build_date.cpp).
extern const char kBuildDate[];
