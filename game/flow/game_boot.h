// The game's start-up and its two threads: the module entry, the C start-up with the static
// constructors, the boot thread that serves the exit and power callbacks, the main thread that
// brings up the disc, the modules and the engine and then runs one frame after another, the
// engine's one block of memory carved into its buffers, the resource registration callback,
// and the way out.
//
//   boot.cpp   start and the C start-up, the threads, the engine start and shutdown, the
//              callbacks, the static construction of the engine globals
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/boot.h"

struct CdiEntry;

// ---- the threads ------------------------------------------------------------------------------
// The module entry: sets the SDK and compiler versions and starts the boot thread on the C
// start-up with the entry's own arguments. Returns 0 without blocking.
GAME_FN(0x08804128, start, s32, s32 args, u32 argp);
// The boot thread's entry: runs the static constructors, then VLM_Boot_CreateMainThread.
GAME_FN(0x08804234, Crt_Start, void, s32 args, u32 argp);
GAME_REACHED_BY_ADDRESS(Crt_Start);  // a thread entry
// The boot thread after the C start-up: installs the exit and power callbacks, starts the main
// thread, then sleeps serving the callbacks until the shutdown wakes it, and exits the game.
GAME_FN(provisional::VLM_Boot_CreateMainThread, VLM_Boot_CreateMainThread, void, s32 args, u32 argp);
// The main thread's entry: disc, modules, engine, the GE finish callback and the vblank gate,
// then one VLM_FrameTick per frame until the exit flag is set (at least one), then shutdown.
GAME_FN(0x0880597c, VLM_MainThread_Loop, void, s32 args, u32 argp);
GAME_REACHED_BY_ADDRESS(VLM_MainThread_Loop);
// Waits for a medium when none is there, activates the drive and waits until it is ready.
GAME_FN(provisional::VLM_Boot_ActivateUmd, VLM_Boot_ActivateUmd, void);
// The four AV modules (results ignored), then the module file of the game's data.
GAME_FN(provisional::VLM_Boot_LoadAvModules, VLM_Boot_LoadAvModules, void);
// Loads a module (retrying every second while the load fails) and starts it: its id, or -1
// when it does not start. kernel_flag 0 places it in the user partitions, else the kernel's.
GAME_FN(provisional::VLM_Boot_LoadStartModule, VLM_Boot_LoadStartModule, s32, Ptr<const char> path, s32 kernel_flag);
// A vblank sub-interrupt handler: installed and enabled (enabled only when the install
// succeeds), or released with a null handler. The result of the last OS call.
GAME_FN(provisional::VLM_RegisterVBlankSubIntr, VLM_RegisterVBlankSubIntr, s32, s32 sub_number, u32 handler,
        u32 argument);
// The module's stop entry: calls the function the stop word names, with its own address. 0.
GAME_FN(provisional::VLM_Boot_StopEntry, VLM_Boot_StopEntry, s32);

// ---- callbacks and the way out ------------------------------------------------------------------
// Callbacks of the boot thread, each returning 0: the exit callback stops the archive loader
// and sets the exit flag; the power callback tells the sound and the event scene.
GAME_FN(provisional::VLM_ExitCallback, VLM_ExitCallback, s32, s32 first, s32 second, u32 common);
GAME_FN(provisional::VLM_PowerCallback, VLM_PowerCallback, s32, s32 count, u32 power_info, u32 common);
GAME_REACHED_BY_ADDRESS(VLM_ExitCallback);
GAME_REACHED_BY_ADDRESS(VLM_PowerCallback);
// 0 while the game's exit has not been requested; once it has, shuts the engine down, wakes
// the boot thread and ends the calling thread (it does not return).
GAME_FN(0x08805910, VLM_Shutdown_WakeBootThread, s32);
// Network, input, graphics and sound closed, the engine block freed.
GAME_FN(provisional::VLM_EngineShutdown, VLM_EngineShutdown, void);

// ---- the engine ---------------------------------------------------------------------------------
// The engine start on the main thread: sound, the engine block carved into the list slots, the
// view area, the object pool, the replay and track-recorder buffers and the resource registry;
// the archive's index, the frame timer, input, animation pool, and last the top-level sequence
// object (class 3).
GAME_FN(0x0880481c, VLM_EngineInit, void);
// The resource registry's registration callback: hands models (kind 0) and textures (kind 1)
// to the graphics engine, which gives each the next slot of its counter.
GAME_FN(0x088046bc, CDI_OnResourceRegistered, s32, Ptr<CdiEntry> entry, s8 kind, Ptr<s16> slot_counters);
GAME_REACHED_BY_ADDRESS(CDI_OnResourceRegistered);  // the registry's callback word; the mod loader wraps it

// ---- static construction --------------------------------------------------------------------------
// The engine globals' constructors with (1, 0xFFFF), their destructors in reverse order with
// (0, 0xFFFF); nothing for any other priority.
GAME_FN(0x08805b24, Main_StaticInit, void, s32 initialise, s32 priority);
// The main file's entries in the start-up's constructor list and in its destructor list.
GAME_FN(provisional::Main_GlobalCtor, Main_GlobalCtor, void);
GAME_FN(provisional::Main_GlobalDtor, Main_GlobalDtor, void);

// ---- globals ----------------------------------------------------------------------------------------
GUEST_VAR(0x08a82f98, s32, g_mainThreadId);
GUEST_VAR(0x08a82f9c, s32, g_frameGate_PauseFlag);  // non-zero: the vblank gate leaves the main thread asleep
GUEST_VAR(0x08a82fa0, s32, g_engineExitFlag);       // 1 once the exit callback ran; never cleared
GUEST_VAR(provisional::g_bootThreadId, s32, g_bootThreadId);
GUEST_VAR(provisional::g_engineHeapBlock, u32, g_engineHeapBlock);  // the engine block; freed at shutdown

// ---- the game's data ------------------------------------------------------------------------------
IMAGE_STRING(0x08a3e5f8, k_BootThreadName);
IMAGE_CONST(0x08a51e88, s32, k_BootThreadPriority);  // the main thread's too
IMAGE_CONST(0x08a51e90, s32, k_BootThreadStackKb);
// The engine block is trunc(A^B x C) bytes, its unassigned top reserve trunc(A^B x D), each with
// the low four bits cleared; B is also the frame timer's clamp (k_FtMaxDeltaClamp, 0x08a3e644).
IMAGE_CONST(0x08a3e640, f32, k_EngineSizeBase);      // A
IMAGE_CONST(0x08a3e648, f32, k_EngineSizeScale);     // C
IMAGE_CONST(0x08a3e64c, f32, k_EngineReserveScale);  // D
// Data of the game the image holds at places no description gives (chosen places and values):
// the main thread's name, the callbacks' names, the drive and the module file the main thread
// loads, the word the stop entry calls through, and the input settings record (never read).
GUEST_VAR(provisional::k_MainThreadName, char[32], k_MainThreadName);
GUEST_VAR(provisional::k_ExitCallbackName, char[32], k_ExitCallbackName);
GUEST_VAR(provisional::k_PowerCallbackName, char[32], k_PowerCallbackName);
GUEST_VAR(provisional::k_UmdDriveName, char[16], k_UmdDriveName);
GUEST_VAR(provisional::k_AvModulePath, char[64], k_AvModulePath);
GUEST_VAR(provisional::g_BootStopHandler, u32, g_BootStopHandler);
GUEST_VAR(provisional::k_InputSettings, u32, k_InputSettings);

// ---- the engine globals of the static construction ---------------------------------------------------
// The multiplayer state is the ad-hoc state block g_NetAdhoc (game/multiplayer/net/net_blocks.h).
