// The build's date: the only source that reads the clock, so that it is the only one the
// compiler cache cannot serve; it compiles in a moment.
#include "app/build_info.h"

extern const char kBuildDate[] = __DATE__ " " __TIME__;
