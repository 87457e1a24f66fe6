// The game's start-up: the module entry and the C start-up on the boot thread, the boot
// thread's callbacks and sleep, the main thread's disc, modules and engine start, the frame
// loop's way out, and the static construction of the engine globals.
#include <algorithm>

#include "game/effects/afterburner.h"
#include "game/effects/trail.h"
#include "game/effects/shock_rings.h"
#include "game/engine/anim/anim.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/sysdlg/save_request.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/event_scene.h"
#include "game/flow/frame_driver.h"
#include "game/flow/scene/scene.h"
#include "game/flow/game_boot.h"
#include "game/flow/sequence.h"
#include "game/frontend/map/map_kit.h"
#include "game/frontend/records/list_screen.h"
#include "game/frontend/records/records_screens.h"
#include "game/frontend/title_kit.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/model/model_res.h"
#include "game/gfx/view/view.h"
#include "game/hud/hud.h"
#include "game/libc/libc.h"
#include "game/mission/mission.h"
#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/match/match_round.h"
#include "game/multiplayer/modes/modes.h"
#include "game/multiplayer/net/net_blocks.h"
#include "game/multiplayer/net_session.h"
#include "game/multiplayer/results/results.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/player/player_status.h"
#include "game/replay/replay.h"
#include "game/sound/lib/voice_start.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/stream_control.h"
#include "game/sound/sources/sources.h"
#include "game/sound/stream/async_file.h"
#include "game/units/beam_attack.h"
#include "game/units/focus_entity.h"
#include "game/units/markers/unit_markers.h"
#include "game/units/unit_library.h"
#include "game/weapons/weapons.h"
#include "game/world/scenery.h"
#include "game/world/sky.h"
#include "game/world/terrain_draw.h"
#include "runtime/core/game_notes.h"

// The gun record's name in the start-up's description.
GUEST_VAR_ALIAS(g_GunShotState, g_GunGlobal);

// Chosen values of the start-up's data.
PROVISIONAL_STRING(k_MainThreadName, "MainThread");
PROVISIONAL_STRING(k_ExitCallbackName, "ExitCallback");
PROVISIONAL_STRING(k_PowerCallbackName, "PowerCallback");
PROVISIONAL_STRING(k_UmdDriveName, "disc0:");
// The one module the game loads is the system font library (its functions are the runtime's).
PROVISIONAL_STRING(k_AvModulePath, "disc0:/PSP_GAME/USRDIR/MODULE/LIBFONT.PRX");
// The stop entry runs the main file's static destructors.
PROVISIONAL_VALUE(g_BootStopHandler, GAME_FN_TYPE(Main_GlobalDtor)::addr);

namespace {

constexpr u32 kSdkVersion = 0x02070010;
constexpr u32 kCompilerVersion = 0x00030306;
constexpr u32 kBootThreadAttr = 0x80000000;  // a user thread
constexpr u32 kMainThreadAttr = 0x4000;      // uses the vector unit
constexpr s32 kMainThreadStack = 0x20000;
constexpr u32 kModuleRetryUs = 1000000;
constexpr u32 kVblankInterrupt = 30;
constexpr s32 kSequenceClass = 3;
constexpr s32 kBootStaticInitialise = 1;
constexpr s32 kBootStaticDestroy = 0;
constexpr s32 kBootStaticPriority = 0xFFFF;

// The drive states the main thread waits for, and the activation mode.
constexpr s32 kUmdMediumPresent = 0x02;
constexpr s32 kUmdReady = 0x20;
constexpr s32 kUmdActivateMode = 1;
constexpr u32 kAvModules = 4;  // AV codec, SAS core, ATRAC3plus, MPEG base

// The engine block's carving, in the order the engine start takes its pieces.
constexpr u32 kEngineAlign = 64;
constexpr s32 kFrameListBytes = 0x40000;   // list slot 0 over both frame sets
constexpr s32 kObjectListBytes = 0x50000;  // slot 1
constexpr s32 kUpdateListBytes = 0x40000;  // slot 2
constexpr s32 kViewWorkBytes = 0x10000;
constexpr s32 kObjectBytes = 320;
constexpr s32 kObjectCount = 1024;
constexpr s32 kObjectTimers = 128;
constexpr u32 kReplayBytes = 0x80000;

// The resource kinds the registration callback hands to the graphics engine.
constexpr s8 kResourceModel = 0;
constexpr s8 kResourceTexture = 1;

// A module load option record: 20 bytes.
struct GUEST_RECORD ModuleLoadOption {
  u32 size;       // +0  20
  s32 text_part;  // +4  the partition of the module's code
  s32 data_part;  // +8  and of its data
  u32 flags;      // +12
  u8 position;    // +16
  u8 access;      // +17
  u8 _18[2];
};
GUEST_LAYOUT(ModuleLoadOption, 20, (size, 0), (text_part, 4), (data_part, 8), (flags, 12), (position, 16),
             (access, 17));
constexpr s32 kUserPartition = 2;
constexpr s32 kKernelPartition = 1;
constexpr u8 kModuleAccess = 1;

// The start-up's constructor list: every file's static-construction entry, ascending by address
// (the image's list has no known place; its order is chosen).
using CtorEntry = FnPtr<void()>;
constexpr CtorEntry k_StaticConstructors[] = {
    Camera_StaticInitEntry,
    Player_GlobalCtor,
    Player_AimVectorGlobalCtor,
    HangarCam_StaticInitEntry,
    SndSrc_GlobalCtor,
    Gun_StaticInitEntry,
    Unit_FileCtor,
    Entity_FocusFileCtor,
    UnitMarker_FileCtor,
    Unit_SpecialsFileCtor,
    Fx_TrailStaticInitEntry,
    Fx_ShockRingsStaticInitEntry,
    AnimPool_GlobalCtor,
    SndLib_DelayStaticInitEntry,
    SndFile_GlobalCtor,
    Main_GlobalCtor,
    Fx_AfterburnerStaticInitEntry,
    Gfx_StaticInitEntry,
    Seq_GlobalCtor,
    Scene_GlobalCtor,
    Terrain_GlobalCtor,
    Sky_GlobalCtor,
    Scenery_GlobalCtor,
    Mission_GlobalCtor,
    Hud_FileCtor,
    Title_StaticInit,
    MapScreen_StaticInit,
    ListScreen_StaticInitEntry,
    Records_StaticInitEntry,
    TrackRec_GlobalCtor,
    Replay_GlobalCtor,
    Net_FileCtor,
    NetUi_GlobalCtor,
    NetLobby_GlobalCtor,
    NetResults_GlobalCtor,
    NetSync_StaticInitEntry,
    NetMode_StaticInitEntry,
};
static_assert(std::is_sorted(std::begin(k_StaticConstructors), std::end(k_StaticConstructors),
                             [](CtorEntry a, CtorEntry b) { return a.addr() < b.addr(); }),
              "the constructor list ascends by address");

// The engine block's size and reserve: trunc(A^B x factor), the low four bits cleared.
u32 engine_bytes(Game g, f32 factor) {
  const f32 power = libc::powf(g, k_EngineSizeBase, k_FtMaxDeltaClamp);
  return static_cast<u32>(alx_trunc_w_s(power * factor)) & ~15u;
}

}  // namespace

// ---- the module entry and the C start-up -------------------------------------------------------

GAME_BODY(start, s32, s32 args, u32 argp) {
  os::sceKernelSetCompiledSdkVersion(g, kSdkVersion);
  os::sceKernelSetCompilerVersion(g, kCompilerVersion);
  const s32 thread = os::sceKernelCreateThread(g, k_BootThreadName, FnPtr<void(s32, u32)>(Crt_Start).addr(),
                                               k_BootThreadPriority, k_BootThreadStackKb * 1024, kBootThreadAttr, 0);
  os::sceKernelStartThread(g, thread, args, argp);
  return 0;
}

// The heap and the random-number record are set up at their first use and the game ends
// through sceKernelExitGame, so the start-up is the constructor list alone.
GAME_BODY(Crt_Start, void, s32 args, u32 argp) {
  for (const CtorEntry ctor : k_StaticConstructors) ctor(g);
  VLM_Boot_CreateMainThread(g, args, argp);
}

// ---- the boot thread -----------------------------------------------------------------------------

GAME_BODY(VLM_Boot_CreateMainThread, void, s32 args, u32 argp) {
  GuestFrame frame(g);
  const s32 exit_cb = os::sceKernelCreateCallback(g, k_ExitCallbackName.ptr().begin(),
                                                  FnPtr<s32(s32, s32, u32)>(VLM_ExitCallback).addr(), 0);
  os::sceKernelRegisterExitCallback(g, exit_cb);

  const s32 language = SysDlg_GetSystemLanguage(g, 0);
  if (language != 0) {
    os::sceImposeSetLanguageMode(g, language, 1);
  } else {
    os::sceImposeSetLanguageMode(g, 0, 0);
  }

  // The power callback's common argument: a zeroed word of this thread, which it never reads.
  const Ptr<u32> common = frame.alloc<u32>();
  *common = 0;
  const s32 power_cb = os::sceKernelCreateCallback(g, k_PowerCallbackName.ptr().begin(),
                                                   FnPtr<s32(s32, u32, u32)>(VLM_PowerCallback).addr(), common.addr());
  os::scePowerRegisterCallback(g, 0, power_cb);

  *g_mainThreadId =
      os::sceKernelCreateThread(g, k_MainThreadName.ptr().begin(), FnPtr<void(s32, u32)>(VLM_MainThread_Loop).addr(),
                                k_BootThreadPriority, kMainThreadStack, kMainThreadAttr, 0);
  *g_bootThreadId = os::sceKernelGetThreadId(g);
  os::sceKernelStartThread(g, *g_mainThreadId, 0, 0);
  // From here the boot thread serves the callbacks; only the shutdown wakes it.
  os::sceKernelSleepThreadCB(g);
  os::sceKernelExitGame(g);
}

GAME_BODY(VLM_ExitCallback, s32, s32 first, s32 second, u32 common) {
  CDI_Shutdown(g);
  *g_engineExitFlag = 1;
  return 0;
}

GAME_BODY(VLM_PowerCallback, s32, s32 count, u32 power_info, u32 common) {
  Snd_OnPowerEvent(g, power_info);
  Scene_OnPowerEvent(g);
  return 0;
}

// ---- the main thread -------------------------------------------------------------------------------

GAME_BODY(VLM_MainThread_Loop, void, s32 args, u32 argp) {
  VLM_Boot_ActivateUmd(g);
  VLM_Boot_LoadAvModules(g);
  VLM_EngineInit(g);
  VLM_Ge_SetCallback(g, g_Gfx.ptr(), 0, FnPtr<void(s32, u32)>(VLM_GeFinishCB_Timestamp).addr());
  VLM_RegisterVBlankSubIntr(g, 0, FnPtr<void(s32, u32)>(VLM_VBlankISR_FrameGate_DIV2).addr(), 0);
  // The flag is tested after each frame: one frame runs even when the exit came first.
  do { VLM_FrameTick(g); } while (*g_engineExitFlag == 0);
  VLM_Shutdown_WakeBootThread(g);
}

GAME_BODY(VLM_Boot_ActivateUmd, void) {
  if (os::sceUmdCheckMedium(g) == 0) os::sceUmdWaitDriveStat(g, kUmdMediumPresent);
  os::sceUmdActivate(g, kUmdActivateMode, k_UmdDriveName.ptr().begin());
  os::sceUmdWaitDriveStat(g, kUmdReady);
}

GAME_BODY(VLM_Boot_LoadAvModules, void) {
  for (u32 module = 0; module < kAvModules; ++module) os::sceUtilityLoadAvModule(g, module);
  VLM_Boot_LoadStartModule(g, k_AvModulePath.ptr().begin(), 0);
}

GAME_BODY(VLM_Boot_LoadStartModule, s32, Ptr<const char> path, s32 kernel_flag) {
  GuestFrame frame(g);
  const Ptr<ModuleLoadOption> option = frame.alloc<ModuleLoadOption>();
  const s32 partition = kernel_flag == 0 ? kUserPartition : kKernelPartition;
  *option = ModuleLoadOption{sizeof(ModuleLoadOption), partition, partition, 0, 0, kModuleAccess, {0, 0}};
  s32 id = os::sceKernelLoadModule(g, path, 0, option.addr());
  while (id < 0) {
    os::sceKernelDelayThread(g, kModuleRetryUs);
    id = os::sceKernelLoadModule(g, path, 0, option.addr());
  }
  if (os::sceKernelStartModule(g, static_cast<u32>(id), 0, 0, Ptr<s32>{}, 0) < 0) return -1;
  return id;
}

GAME_BODY(VLM_RegisterVBlankSubIntr, s32, s32 sub_number, u32 handler, u32 argument) {
  const u32 sub = static_cast<u32>(sub_number);
  if (handler == 0) return os::sceKernelReleaseSubIntrHandler(g, kVblankInterrupt, sub);
  const s32 installed = os::sceKernelRegisterSubIntrHandler(g, kVblankInterrupt, sub, handler, argument);
  if (installed < 0) return installed;
  return os::sceKernelEnableSubIntr(g, kVblankInterrupt, sub);
}

GAME_BODY(VLM_Boot_StopEntry, s32) {
  const u32 handler = *g_BootStopHandler;
  call_guest<void(u32)>(g, handler, handler);
  return 0;
}

// ---- the way out ------------------------------------------------------------------------------------

GAME_BODY(VLM_Shutdown_WakeBootThread, s32) {
  if (*g_engineExitFlag == 0) return 0;
  VLM_EngineShutdown(g);
  os::sceKernelWakeupThread(g, *g_bootThreadId);
  os::sceKernelExitDeleteThread(g, 0);
  return 0;
}

GAME_BODY(VLM_EngineShutdown, void) {
  Net_Leave(g);
  Input_ReturnTrue(g, g_Input.ptr());
  Gfx_ReleaseResources(g, g_Gfx.ptr());
  Snd_Shutdown(g, g_SoundManager.ptr());
  libc::free(g, Ptr<void>(*g_engineHeapBlock));
}

// ---- the engine start ---------------------------------------------------------------------------------

GAME_BODY(VLM_EngineInit, void) {
  Snd_Init(g, g_SoundManager.ptr());
  const u32 size = engine_bytes(g, k_EngineSizeScale);
  *g_vblankDivider_CountTo2 = 0;
  const Ptr<void> block = libc::malloc(g, size);
  *g_engineHeapBlock = block.addr();
  // The engine cannot run without its block: the run ends here, not at the first use of it.
  if (!block)
    game_fail(g, "no engine block of %u bytes (trunc(%g^%g x %g)) in the game's heap", size,
              static_cast<f64>(k_EngineSizeBase), static_cast<f64>(k_FtMaxDeltaClamp),
              static_cast<f64>(k_EngineSizeScale));
  libc::memset(g, block, 0, size);
  u32 cursor = (block.addr() + kEngineAlign - 1) & ~(kEngineAlign - 1);
  const u32 end = cursor + size;

  Gfx_BuildStaticList(g);
  GeList_InitGlobals(g);
  cursor = GeList_SetupSlotBuffers(g, kGeSlotFrameList, cursor, kFrameListBytes);
  cursor = GeList_SetupSlotBuffers(g, kGeSlotObjects, cursor, kObjectListBytes);
  cursor = GeList_SetupSlotBuffers(g, kGeSlotUpdate, cursor, kUpdateListBytes);
  VLM_Gfx_Init_SetDisplayMode(g, g_Gfx.ptr());
  View_InitDefaults(g, g_ViewState.ptr());
  cursor = View_SetScreenSize(g, g_Gfx.ptr(), cursor, kViewWorkBytes);
  cursor = ObjMgr_ComputeLayout(g, g_ObjectTable.ptr(), kObjectBytes, kObjectCount, cursor, kObjectTimers);
  ObjMgr_Init(g, g_ObjectTable.ptr());
  ObjMgr_SetDispatch(g, g_ObjectTable.ptr(), VLM_Obj_MessageRouter);
  cursor = Replay_InitBuffers(g, cursor, kReplayBytes);
  cursor = TrackRec_InitBuffers(g, g_TrackRec.addr, cursor);

  // The registry takes the rest of the block up to the reserve at its top.
  const u32 reserve = engine_bytes(g, k_EngineReserveScale);
  if (cursor > end || reserve > end - cursor)
    game_fail(g, "the engine block of %u bytes has %d bytes left for the resource registry, below its reserve of %u",
              size, static_cast<s32>(end - cursor), reserve);
  CDI_RegistryInit(g, g_CDI_Registry.ptr(), cursor, end - (cursor + reserve));
  CDI_LoadIndex(g, g_CDI_Registry.ptr());
  CDI_SetRegisterCallback(g, g_CDI_Registry.ptr(), CDI_OnResourceRegistered);

  VLM_FrameTimer_Init(g, g_FrameTimer.ptr(), k_FtMaxDeltaClamp);
  VLM_Input_Init(g, g_Input.ptr(), k_InputSettings.addr);
  AnimPool_Init(g);
  // The top-level sequence: its creation message sets it to state 0 at once.
  Obj_SpawnClass(g, kSequenceClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
}

GAME_BODY(CDI_OnResourceRegistered, s32, Ptr<CdiEntry> entry, s8 kind, Ptr<s16> slot_counters) {
  if (kind != kResourceModel && kind != kResourceTexture) return 0;
  const Ptr<s16> counter = slot_counters + kind;
  const s32 slot = *counter;
  if (kind == kResourceModel) {
    // A model file whose part table or sub-header reaches past its own bytes is registered
    // empty (its slot draws nothing) rather than relocated over the memory after it.
    const bool fits = mdlres_relocation_fits(entry->data, entry->size);
    if (!fits)
      game_note_once("CDI_OnResourceRegistered model",
                     "a model resource of %u bytes claims parts past its end: not registered", entry->size);
    Gfx_RegisterModel(g, g_Gfx.ptr(), slot, fits ? entry->data : 0);
  } else {
    Gfx_RegisterTexture(g, g_Gfx.ptr(), slot, entry->data);
  }
  // The entry keeps its data address in its size word and its graphics slot in its data word.
  entry->size = entry->data;
  entry->data = static_cast<u32>(slot);
  *counter = static_cast<s16>(slot + 1);
  // The slot's model record refers back to the entry; a slot past the table has no record
  // (the registration above leaves it too), so nothing is written there.
  if (slot >= 0 && static_cast<u32>(slot) < kGfxModelSlots) {
    const GfxModelRecordP record = g_Gfx.ptr().at(&GfxState::models).begin() + slot;
    if (kind == kResourceModel) {
      record->model_entry = entry.addr();
    } else {
      record->texture_entry = entry.addr();
    }
  }
  return 0;
}

// ---- static construction -------------------------------------------------------------------------------

GAME_BODY(Main_StaticInit, void, s32 initialise, s32 priority) {
  if (priority != kBootStaticPriority) return;
  if (initialise == kBootStaticInitialise) {
    CDI_RegistryCtor(g, g_CDI_Registry.ptr());
    Input_StateCtor(g, g_Input.ptr());
    Gfx_StateCtor(g, g_Gfx.ptr());
    View_StateCtor(g, g_ViewState.addr);
    Sound_ManagerCtor(g, g_SndStreamCtl.addr);
    Sound_BankSetCtor(g, g_SoundManager.addr);
    Obj_TableCtor(g, g_ObjectTable.addr);
    Net_StateCtor(g, g_NetAdhoc.addr);
    Timer_FrameTimerCtor(g, g_FrameTimer.addr);
    Gun_GlobalCtor(g, g_GunShotState.addr);
  } else if (initialise == kBootStaticDestroy) {
    // The gun record has no destructor.
    Timer_FrameTimerDtor(g, g_FrameTimer.addr);
    Net_StateDtor(g, g_NetAdhoc.addr);
    Obj_TableDtor(g, g_ObjectTable.addr);
    Sound_BankSetDtor(g, g_SoundManager.addr);
    Sound_ManagerDtor(g, g_SndStreamCtl.addr);
    View_StateDtor(g, g_ViewState.addr);
    Gfx_StateDtor(g, g_Gfx.ptr());
    Input_StateDtor(g, g_Input.ptr());
    CDI_RegistryDtor(g, g_CDI_Registry.ptr());
  }
}

GAME_BODY(Main_GlobalCtor, void) { Main_StaticInit(g, kBootStaticInitialise, kBootStaticPriority); }
GAME_BODY(Main_GlobalDtor, void) { Main_StaticInit(g, kBootStaticDestroy, kBootStaticPriority); }
