// Save data: the game's savedata requests, carried out at once against PSP-style save folders
// on the host, "<memory-stick root>/PSP/SAVEDATA/<game name><save name>", each holding the
// game's data file, a PARAM.SFO written here and the icon, picture and sound files the game
// supplies. Names from the guest are checked so that nothing is read or written outside the
// save folders; files are replaced only once their new content is complete on disk.
#pragma once
#include "runtime/core/types.h"

// Dialog results of a request (the PSP's savedata error codes).
inline constexpr u32 kSavedataLoadNoData = 0x80110301;
inline constexpr u32 kSavedataLoadNoBuffer = 0x80110306;
// A secure read (modes 15 and 16) of a save that is not there answers "no such data", the code the
// game's save flows take as the sign to look under the next of their names.
inline constexpr u32 kSavedataSecureLoadNoData = 0x80110326;
inline constexpr u32 kSavedataSecureLoadNoBuffer = 0x80110708;
// A save reached through a link, which is never followed: the handheld's answers for a broken
// save (the load modes' and the secure read modes').
inline constexpr u32 kSavedataLoadBroken = 0x80110306;
inline constexpr u32 kSavedataSecureLoadBroken = 0x80110326;
inline constexpr u32 kSavedataSaveFailed = 0x80110401;
inline constexpr u32 kSavedataNothingToDelete = 0x80110601;
inline constexpr u32 kSavedataSizesNoFolder = 0x801103C7;
inline constexpr u32 kSavedataCancelled = 1;

// Carries out the request described by the savedata parameter record at param, by its mode
// (0 to 22); returns the dialog result: 0, a savedata error code, or 1 (cancelled) for a mode
// above 22. Logs one line per request. A save name chosen from the record's list goes back into
// the record's save name; a load hands back the save's title, savedata title and detail from its
// PARAM.SFO.
u32 savedata_execute(u8* ram, u32 param);
