// Kernel error codes shared by the thread, synchronisation, memory and interrupt calls.
#pragma once
#include "runtime/core/types.h"

inline constexpr u32 kErrNoMemory = 0x80020190;
inline constexpr u32 kErrUnknownUid = 0x800200CB;  // also: object deleted while waited on, or no waiting here
inline constexpr u32 kErrIllegalPriority = 0x80020193;
inline constexpr u32 kErrUnknownThread = 0x80020198;
inline constexpr u32 kErrNotDormant = 0x800201A4;
