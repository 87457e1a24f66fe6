// The message line: a screen calls Menu_ShowMesString once a frame while a message is to be
// seen; the call opens or closes the shared message window (window 4) as its mode asks and
// draws the message record, revealed progressively, over it once the window is fully open.
// Kinds 4 and 5 add a prompt line below a message that has been drawn to its end.
#pragma once
#include "game/menu/window/window.h"

using MessageWindowStateP = Ptr<MessageWindowState>;

inline constexpr s32 kMesWindowId = 4;
inline constexpr u32 kMesWindowFlags = kWndPassive | kWndFrozen;  // never takes input
inline constexpr s16 kMesLineX = 23, kMesLineY = 205, kMesPromptY = 237;
inline constexpr s32 kMesPromptKind4 = 5089, kMesPromptKind5 = 5090;
inline constexpr f32 kMesLineScale = 1.0f;  // chosen
// Modes of the message line.
inline constexpr s32 kMesOpen = 0, kMesNoWindow = 1, kMesClose = -1;

// Chosen: the message file of the prompt lines.
GUEST_VAR(provisional::k_MesPromptFile, char[16], k_MesPromptFile);

GAME_FN(provisional::Menu_ShowMesString, Menu_ShowMesString, void, Ptr<const char> file, s32 number, s32 mode);
GAME_FN(provisional::Mes_ShowByName, Mes_ShowByName, void, MessageWindowStateP state, Ptr<const char> file, s32 number,
        s32 mode);
// Clears the first 20 bytes (the list length and the dimming stay), message -1, kind 1.
GAME_FN(provisional::Mes_InitState, Mes_InitState, void, MessageWindowStateP state);
GAME_FN(provisional::Mes_ClearState, Mes_ClearState, void);
GAME_FN(provisional::Mes_SetStateWord8, Mes_SetStateWord8, void, s32 kind);
GAME_FN(provisional::Mes_SetStateWord16, Mes_SetStateWord16, void, u32 hide);
