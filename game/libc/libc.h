// The game's C library: memory and string functions, number parsing, powf, formatted printing,
// the assertion trap and the heap, with the C standard library's behaviour on guest memory.
// rand and srand live with the game's random-number routines (game/engine/math/random.h);
// zlib's inflater is in inflate.h.
//
// None of them has a known address: each sits at a provisional one. Call them through the
// table as the game does: libc::strcasecmp(g, a, b), libc::sprintf(g, buf, fmt, n, 2.5).
//
// Scans (string lengths, comparisons, searches, %s) stop at the end of guest RAM: a string
// without a terminator before it ends there.
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/base.h"

namespace libc {

// Memory.
GAME_FN(provisional::memcpy, memcpy, Ptr<void>, Ptr<void> dst, Ptr<const void> src, u32 n);
GAME_FN(provisional::memset, memset, Ptr<void>, Ptr<void> dst, s32 c, u32 n);
// The difference of the first differing bytes, read unsigned; 0 when the n bytes agree.
GAME_FN(provisional::memcmp, memcmp, s32, Ptr<const void> a, Ptr<const void> b, u32 n);

// Strings. Comparisons return the difference of the first differing bytes, read unsigned;
// strcasecmp folds A–Z to a–z only, whatever the host's locale.
GAME_FN(provisional::strlen, strlen, u32, Ptr<const char> s);
GAME_FN(provisional::strcpy, strcpy, Ptr<char>, Ptr<char> dst, Ptr<const char> src);
GAME_FN(provisional::strcmp, strcmp, s32, Ptr<const char> a, Ptr<const char> b);
GAME_FN(provisional::strncmp, strncmp, s32, Ptr<const char> a, Ptr<const char> b, u32 n);
GAME_FN(provisional::strcasecmp, strcasecmp, s32, Ptr<const char> a, Ptr<const char> b);
GAME_FN(provisional::strstr, strstr, Ptr<char>, Ptr<const char> haystack, Ptr<const char> needle);

// Numbers: leading white space, a sign, then the longest number (atof: decimal, inf, nan or
// 0x hexadecimal, as strtod in the C locale); 0 for a word that is no number. atoi saturates
// at the 32-bit limits, as the C library's strtol does with the PSP's 32-bit long.
GAME_FN(provisional::atoi, atoi, s32, Ptr<const char> s);
GAME_FN(provisional::atof, atof, f64, Ptr<const char> s);

// Mathematics: powf as the C standard library's.
GAME_FN(provisional::powf, powf, f32, f32 x, f32 y);

// Formatted printing: d i u x X o c s p % and e E f F g G, the flags - 0 + space #, width,
// precision, `*`, and the lengths hh h l ll (j z t L accepted). A 64-bit integer (ll, j) and a
// double take two words at the next even word index of the arguments, low word first; long is
// 32 bits, as on the PSP. %s of address 0 prints "(null)"; %p prints 0x and the address in
// lower-case hexadecimal. A conversion letter outside these is printed as it stands.
// Each returns the number of characters the whole text has, whether or not it was stored.
GAME_FN(provisional::sprintf, sprintf, s32, Ptr<char> buf, Ptr<const char> format, VarArgs args);
// Stores at most size − 1 characters and a terminator (nothing when size is 0).
GAME_FN(provisional::snprintf, snprintf, s32, Ptr<char> buf, u32 size, Ptr<const char> format, VarArgs args);
GAME_FN(provisional::vsprintf, vsprintf, s32, Ptr<char> buf, Ptr<const char> format, VaList args);
GAME_FN(provisional::vsnprintf, vsnprintf, s32, Ptr<char> buf, u32 size, Ptr<const char> format, VaList args);
// To the guest's standard output (the descriptor sceKernelStdout gives), which the runtime
// shows tagged "[guest]".
GAME_FN(provisional::printf, printf, s32, Ptr<const char> format, VarArgs args);

// A failed assertion: one line on the guest's standard error naming the file, the line and
// the expression, then the run ends as the game's failed consistency checks end it (BREAK 7).
GAME_FN(provisional::__assert, __assert, void, Ptr<const char> file, s32 line, Ptr<const char> expression);

// The heap: first fit over one block of the user partition, taken at the first call. Blocks
// are 16-byte aligned; 0 when no free block is large enough. free(0) and a free of anything
// that is not a block in use do nothing.
GAME_FN(provisional::malloc, malloc, Ptr<void>, u32 size);
GAME_FN(provisional::calloc, calloc, Ptr<void>, u32 count, u32 size);
GAME_FN(provisional::free, free, void, Ptr<void> p);
// A block whose payload starts at a multiple of align (a power of two; up to 16 every block
// is); 0 for another alignment or when no free block can hold it.
GAME_FN(provisional::memalign, memalign, Ptr<void>, u32 align, u32 size);
// C++ allocation over the same heap: new of 0 bytes takes one; delete of 0 does nothing.
GAME_FN(provisional::operator_new, operator_new, Ptr<void>, u32 size);
GAME_FN(provisional::operator_delete, operator_delete, void, Ptr<void> p);
GAME_ALIAS_TEXT(operator_new, "operator new");
GAME_ALIAS_TEXT(operator_delete, "operator delete");

// The heap's bookkeeping. Each block starts with a HeapBlock header; the blocks follow one
// another from base to end.
struct GUEST_RECORD LibcHeap {
  u32 base;       // +0  the first block's header; 0 until the heap is set up
  u32 end;        // +4  one past the last block
  s32 block_uid;  // +8  the partition block holding the heap
  u32 state;      // +12 kHeapUnset, kHeapSettingUp or kHeapReady
};
GUEST_LAYOUT(LibcHeap, 16, (base, 0), (end, 4), (block_uid, 8), (state, 12));
// No description places the record: it has a provisional address.
GUEST_VAR(provisional::g_LibcHeap, LibcHeap, g_LibcHeap);

inline constexpr u32 kHeapUnset = 0;
inline constexpr u32 kHeapSettingUp = 1;  // a first call waits in its OS calls
inline constexpr u32 kHeapReady = 2;

struct GUEST_RECORD HeapBlock {
  u32 size;       // +0  bytes of the block, header included; a multiple of 16
  u32 prev_size;  // +4  size of the block before it; 0 for the first
  u32 used;       // +8  1 in use, 0 free
  u32 check;      // +12 the header's address XOR kHeapCheck: marks a real header
};
GUEST_LAYOUT(HeapBlock, 16, (size, 0), (prev_size, 4), (used, 8), (check, 12));
inline constexpr u32 kHeapCheck = 0x48454150;

// The heap's size. No description gives it (a chosen value): 18 MB of the supported image's
// 19.4 MB user partition (0x08BA1000 to 0x09FFFF00), which leaves 1.4 MB for the thread stacks
// (some 0.6 MB) and for partition blocks of the game's own.
inline constexpr u32 kHeapBytes = 18u << 20;

}  // namespace libc
