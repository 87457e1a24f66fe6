/*
 * Holds one reader callback and answers 0 for null RAM too.
 */
#include "runtime/core/movie_frame.h"

namespace {
MovieFrameCountFn s_count = nullptr;
}  // namespace

void movie_frame_count_set(MovieFrameCountFn fn) { s_count = fn; }
u32 movie_frame_count(u8* ram) { return s_count && ram ? s_count(ram) : 0; }
