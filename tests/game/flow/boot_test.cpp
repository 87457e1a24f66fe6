// The game's start-up on the scheduler machine: the module entry, the boot thread's C start-up
// and callbacks, the main thread's disc, modules and loop, the engine start's carving of its
// block, the registration callback, and the way out (from a frame and from a loading wait).
#include <algorithm>
#include <string>
#include <vector>

#include "game/effects/afterburner.h"
#include "game/effects/shock_rings.h"
#include "game/effects/trail.h"
#include "game/engine/anim/anim.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/sysdlg/save_request.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/event_scene.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/model/model_res.h"
#include "game/gfx/view/view.h"
#include "game/libc/libc.h"
#include "game/mission/mission.h"
#include "game/multiplayer/net_session.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/player/player_status.h"
#include "game/replay/replay.h"
#include "game/sound/lib/voice_start.h"
#include "game/sound/manager/manager.h"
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
#include "runtime/core/threadman.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/support/elements.h"
#include "runtime/core/game_notes.h"

namespace {

constexpr s32 kPriority = 0x20;
constexpr s32 kStackKb = 64;
constexpr u32 kArgs = 0x09000000;  // the entry's argument string

// The constructor entries the start-up runs, in its order.
const std::vector<std::string> k_ctor_names = {"Camera_StaticInitEntry",
                                               "Player_GlobalCtor",
                                               "Player_AimVectorGlobalCtor",
                                               "HangarCam_StaticInitEntry",
                                               "SndSrc_GlobalCtor",
                                               "Gun_StaticInitEntry",
                                               "Unit_FileCtor",
                                               "Entity_FocusFileCtor",
                                               "UnitMarker_FileCtor",
                                               "Unit_SpecialsFileCtor",
                                               "Fx_TrailStaticInitEntry",
                                               "Fx_ShockRingsStaticInitEntry",
                                               "AnimPool_GlobalCtor",
                                               "SndLib_DelayStaticInitEntry",
                                               "SndFile_GlobalCtor",
                                               "Main_GlobalCtor",
                                               "Fx_AfterburnerStaticInitEntry",
                                               "Gfx_StaticInitEntry",
                                               "Seq_GlobalCtor",
                                               "Terrain_GlobalCtor",
                                               "Sky_GlobalCtor",
                                               "Scenery_GlobalCtor",
                                               "Mission_GlobalCtor"};

class Boot : public FlowTest {
 protected:
  void SetUp() override {
    m.use_os();
    m.poke_str(k_BootThreadName.addr(), "user_main");
    m.plant(k_BootThreadPriority, kPriority);
    m.plant(k_BootThreadStackKb, kStackKb);
    m.poke_str(kArgs, "disc0:/PSP_GAME/SYSDIR/EBOOT.BIN");
  }

  // Every constructor entry faked, so that the start-up's order shows in the trace.
  void fake_constructors() {
    fake_ctor(Camera_StaticInitEntry), fake_ctor(Player_GlobalCtor), fake_ctor(Player_AimVectorGlobalCtor);
    fake_ctor(HangarCam_StaticInitEntry), fake_ctor(SndSrc_GlobalCtor), fake_ctor(Gun_StaticInitEntry);
    fake_ctor(Unit_FileCtor), fake_ctor(Entity_FocusFileCtor), fake_ctor(UnitMarker_FileCtor);
    fake_ctor(Unit_SpecialsFileCtor), fake_ctor(Fx_TrailStaticInitEntry), fake_ctor(Fx_ShockRingsStaticInitEntry);
    fake_ctor(AnimPool_GlobalCtor), fake_ctor(SndLib_DelayStaticInitEntry), fake_ctor(SndFile_GlobalCtor);
    fake_ctor(Main_GlobalCtor), fake_ctor(Fx_AfterburnerStaticInitEntry), fake_ctor(Gfx_StaticInitEntry);
    fake_ctor(Seq_GlobalCtor), fake_ctor(Terrain_GlobalCtor), fake_ctor(Sky_GlobalCtor);
    fake_ctor(Scenery_GlobalCtor), fake_ctor(Mission_GlobalCtor);
  }
  template <typename F>
  void fake_ctor(const F& fn) {
    m.fake(fn);
  }

  // The boot with the engine start and the frame left to the test: the OS calls of the
  // threads are recorded and served by the runtime.
  void fake_boot_neighbours() {
    fake_constructors();
    m.fake(SysDlg_GetSystemLanguage, [](Game, u32) { return 3; });
    m.fake(Snd_OnPowerEvent);
    m.fake(Scene_OnPowerEvent);
    m.fake(CDI_Shutdown);
    m.fake(Net_Leave);
    m.fake(Gfx_ReleaseResources);
    m.fake(Snd_Shutdown);
    m.fake(os::sceUmdCheckMedium, [](Game) { return 0; });
    m.fake(os::sceUmdWaitDriveStat);
    m.fake(os::sceUmdActivate);
    m.fake(os::sceUtilityLoadAvModule);
  }

  // start as the runtime calls it: on the scheduler's fiber, then the threads until the end.
  void run_boot() {
    EXPECT_EQ(start(g(), 33, kArgs), 0);
    m.run_threads();
  }
};

TEST_F(Boot, OsCallsInOrderFromTheEntryToTheExit) {
  fake_boot_neighbours();
  auto& sdk = pass(os::sceKernelSetCompiledSdkVersion);
  auto& compiler = pass(os::sceKernelSetCompilerVersion);
  auto& create = pass(os::sceKernelCreateThread);
  auto& run = pass(os::sceKernelStartThread);
  auto& callback = pass(os::sceKernelCreateCallback);
  auto& exit_cb = pass(os::sceKernelRegisterExitCallback);
  auto& impose = pass(os::sceImposeSetLanguageMode);
  auto& power = pass(os::scePowerRegisterCallback);
  pass(os::sceKernelGetThreadId);
  pass(os::sceKernelSleepThreadCB);
  pass(os::sceKernelExitGame);
  auto& load = pass(os::sceKernelLoadModule);
  auto& start_module = pass(os::sceKernelStartModule);
  auto& ge_callback = m.fake(VLM_Ge_SetCallback);
  auto& sub_intr = pass(os::sceKernelRegisterSubIntrHandler);
  auto& enable = pass(os::sceKernelEnableSubIntr);
  auto& wake = pass(os::sceKernelWakeupThread);
  auto& exit_thread = pass(os::sceKernelExitDeleteThread);
  auto& drive = m.fake(os::sceUmdWaitDriveStat);
  auto& activate = m.fake(os::sceUmdActivate);
  auto& av = m.fake(os::sceUtilityLoadAvModule);
  m.fake(VLM_EngineInit);
  auto& frames = m.fake(VLM_FrameTick, [](Game) { *g_engineExitFlag = 1; });
  run_boot();

  std::vector<std::string> expected = {"sceKernelSetCompiledSdkVersion", "sceKernelSetCompilerVersion",
                                       "sceKernelCreateThread", "sceKernelStartThread"};
  expected.insert(expected.end(), k_ctor_names.begin(), k_ctor_names.end());
  for (const char* s : {"sceKernelCreateCallback",
                        "sceKernelRegisterExitCallback",
                        "SysDlg_GetSystemLanguage",
                        "sceImposeSetLanguageMode",
                        "sceKernelCreateCallback",
                        "scePowerRegisterCallback",
                        "sceKernelCreateThread",
                        "sceKernelGetThreadId",
                        "sceKernelStartThread",
                        "sceKernelSleepThreadCB",
                        "Snd_OnPowerEvent",
                        "Scene_OnPowerEvent",
                        "sceUmdCheckMedium",
                        "sceUmdWaitDriveStat",
                        "sceUmdActivate",
                        "sceUmdWaitDriveStat",
                        "sceUtilityLoadAvModule",
                        "sceUtilityLoadAvModule",
                        "sceUtilityLoadAvModule",
                        "sceUtilityLoadAvModule",
                        "sceKernelLoadModule",
                        "sceKernelStartModule",
                        "VLM_EngineInit",
                        "VLM_Ge_SetCallback",
                        "sceKernelRegisterSubIntrHandler",
                        "sceKernelEnableSubIntr",
                        "VLM_FrameTick",
                        "Net_Leave",
                        "Gfx_ReleaseResources",
                        "Snd_Shutdown",
                        "sceKernelWakeupThread",
                        "sceKernelExitDeleteThread",
                        "sceKernelExitGame"})
    expected.push_back(s);
  EXPECT_ELEMENTS_ARRAY(m.trace, expected);

  // The entry: versions, then the boot thread on the C start-up with the entry's arguments.
  EXPECT_EQ(std::get<0>(sdk[0]), 0x02070010u);
  EXPECT_EQ(std::get<0>(compiler[0]), 0x00030306u);
  ASSERT_EQ(create.count(), 2u);
  EXPECT_EQ(std::get<0>(create[0]), k_BootThreadName);
  EXPECT_EQ(std::get<1>(create[0]), GAME_FN_TYPE(Crt_Start)::addr);
  EXPECT_EQ(std::get<2>(create[0]), kPriority);
  EXPECT_EQ(std::get<3>(create[0]), kStackKb * 1024);
  EXPECT_EQ(std::get<4>(create[0]), 0x80000000u);
  EXPECT_EQ(std::get<5>(create[0]), 0u);
  EXPECT_EQ(std::get<1>(run[0]), 33);
  EXPECT_EQ(std::get<2>(run[0]), kArgs);

  // The boot thread: the callbacks, the language, the main thread (started without arguments).
  ASSERT_EQ(callback.count(), 2u);
  EXPECT_EQ(m.peek_str(std::get<0>(callback[0]).addr()), "ExitCallback");
  EXPECT_EQ(std::get<1>(callback[0]), GAME_FN_TYPE(VLM_ExitCallback)::addr);
  EXPECT_EQ(std::get<2>(callback[0]), 0u);
  EXPECT_EQ(std::get<1>(callback[1]), GAME_FN_TYPE(VLM_PowerCallback)::addr);
  EXPECT_NE(std::get<2>(callback[1]), 0u);  // a word of the boot thread's stack
  EXPECT_GT(std::get<0>(exit_cb[0]), 0);
  EXPECT_ELEMENTS(impose.calls, std::make_tuple(3, 1));
  EXPECT_EQ(std::get<0>(power[0]), 0);
  EXPECT_EQ(m.peek_str(std::get<0>(create[1]).addr()), "MainThread");
  EXPECT_EQ(std::get<1>(create[1]), GAME_FN_TYPE(VLM_MainThread_Loop)::addr);
  EXPECT_EQ(std::get<2>(create[1]), kPriority);
  EXPECT_EQ(std::get<3>(create[1]), 0x20000);
  EXPECT_EQ(std::get<4>(create[1]), 0x4000u);
  EXPECT_EQ(std::get<0>(run[1]), *g_mainThreadId);
  EXPECT_EQ(std::get<1>(run[1]), 0);
  EXPECT_NE(*g_bootThreadId, *g_mainThreadId);

  // The main thread: the medium, the drive, the modules, the GE and vblank handlers, one frame,
  // then the shutdown wakes the boot thread and ends the main thread.
  EXPECT_ELEMENTS(drive.calls, std::make_tuple(0x02), std::make_tuple(0x20));
  EXPECT_EQ(std::get<0>(activate[0]), 1);
  EXPECT_EQ(m.peek_str(std::get<1>(activate[0]).addr()), "disc0:");
  EXPECT_ELEMENTS(av.calls, std::make_tuple(0u), std::make_tuple(1u), std::make_tuple(2u), std::make_tuple(3u));
  EXPECT_EQ(m.peek_str(std::get<0>(load[0]).addr()), "disc0:/PSP_GAME/USRDIR/MODULE/LIBFONT.PRX");
  EXPECT_EQ(std::get<0>(start_module[0]), 275u);
  EXPECT_ELEMENTS(ge_callback.calls, std::make_tuple(g_Gfx.ptr(), 0u, GAME_FN_TYPE(VLM_GeFinishCB_Timestamp)::addr));
  EXPECT_ELEMENTS(sub_intr.calls, std::make_tuple(30u, 0u, GAME_FN_TYPE(VLM_VBlankISR_FrameGate_DIV2)::addr, 0u));
  EXPECT_ELEMENTS(enable.calls, std::make_tuple(30u, 0u));
  EXPECT_EQ(frames.count(), 1u);
  EXPECT_ELEMENTS(wake.calls, std::make_tuple(*g_bootThreadId));
  EXPECT_ELEMENTS(exit_thread.calls, std::make_tuple(0));
}

// A medium already in the drive is not waited for; the drive is activated and waited for.
TEST_F(Boot, DriveWaitsForAMediumOnlyWhenThereIsNone) {
  for (const s32 medium : {0, 1}) {
    GameMachine fresh;
    auto& drive = fresh.fake(os::sceUmdWaitDriveStat);
    fresh.fake(os::sceUmdCheckMedium, [medium](Game) { return medium; });
    fresh.fake(os::sceUmdActivate);
    VLM_Boot_ActivateUmd(fresh.game());
    if (medium == 0) {
      EXPECT_ELEMENTS(drive.calls, std::make_tuple(0x02), std::make_tuple(0x20));
    } else {
      EXPECT_ELEMENTS(drive.calls, std::make_tuple(0x20));
    }
  }
}

// A module that does not load is tried again every second; the option record places it in the
// user's or the kernel's partitions; one that does not start gives -1.
TEST_F(Boot, ModuleLoadRetriesThenStarts) {
  struct Option {
    u32 size;
    s32 text, data;
    u32 flags;
    u8 position, access;
  };
  std::vector<Option> options;
  s32 failures = 2;
  m.fake(os::sceKernelLoadModule, [&](Game, Ptr<const char>, u32 flags, u32 option) {
    EXPECT_EQ(flags, 0u);
    options.push_back({m.peek<u32>(option), m.peek<s32>(option + 4), m.peek<s32>(option + 8), m.peek<u32>(option + 12),
                       m.peek<u8>(option + 16), m.peek<u8>(option + 17)});
    return failures-- > 0 ? -1 : 275;
  });
  auto& delays = m.fake(os::sceKernelDelayThread);
  s32 started = 0;
  auto& starts = m.fake(os::sceKernelStartModule, [&](Game, u32, u32, u32, Ptr<s32>, u32) { return started; });
  m.poke_str(0x08900000, "disc0:/X.PRX");
  const Ptr<const char> path(0x08900000);

  EXPECT_EQ(VLM_Boot_LoadStartModule(g(), path, 0), 275);
  EXPECT_ELEMENTS(delays.calls, std::make_tuple(1000000u), std::make_tuple(1000000u));
  ASSERT_EQ(options.size(), 3u);
  for (const Option& o : options) {
    EXPECT_EQ(o.size, 20u);
    EXPECT_EQ(o.text, 2);
    EXPECT_EQ(o.data, 2);
    EXPECT_EQ(o.flags, 0u);
    EXPECT_EQ(o.position, 0);
    EXPECT_EQ(o.access, 1);
  }
  EXPECT_EQ(std::get<0>(starts[0]), 275u);

  started = -5;
  EXPECT_EQ(VLM_Boot_LoadStartModule(g(), path, 1), -1);
  EXPECT_EQ(options.back().text, 1);
  EXPECT_EQ(options.back().data, 1);
}

// The vblank handler is enabled only once installed; a null handler releases it.
TEST_F(Boot, VblankHandlerInstallEnableAndRelease) {
  s32 installed = 0;
  auto& install = m.fake(os::sceKernelRegisterSubIntrHandler, [&](Game, u32, u32, u32, u32) { return installed; });
  auto& enable = m.fake(os::sceKernelEnableSubIntr);
  auto& release = m.fake(os::sceKernelReleaseSubIntrHandler);
  VLM_RegisterVBlankSubIntr(g(), 0, 0x08804b40, 7);
  EXPECT_ELEMENTS(install.calls, std::make_tuple(30u, 0u, 0x08804b40u, 7u));
  EXPECT_ELEMENTS(enable.calls, std::make_tuple(30u, 0u));
  installed = -1;
  VLM_RegisterVBlankSubIntr(g(), 2, 0x08804b40, 0);
  EXPECT_EQ(enable.count(), 1u);
  VLM_RegisterVBlankSubIntr(g(), 2, 0, 0);
  EXPECT_ELEMENTS(release.calls, std::make_tuple(30u, 2u));
}

// The engine start, its block carved from the planted sizes: A^B x C bytes, the registry up to
// A^B x D below its end.
class EngineStart : public Boot {
 protected:
  static constexpr u32 kPoolBytes = 0x55000;      // what the fake object manager takes
  static constexpr u32 kTrackBytes = 0x2340;      // and the fake track recorder
  static constexpr u32 kBlockBytes = 4u << 20;    // 2^20 x 4
  static constexpr u32 kReserveBytes = 3u << 18;  // 2^20 x 0.75

  void SetUp() override {
    Boot::SetUp();
    m.plant(k_EngineSizeBase, 2.0f);
    m.plant(k_FtMaxDeltaClamp, 20.0f);
    m.plant(k_EngineSizeScale, 4.0f);
    m.plant(k_EngineReserveScale, 0.75f);
    m.fake(Snd_Init);
    m.fake(Gfx_BuildStaticList);
    m.fake(GeList_InitGlobals);
    slots = &m.fake(GeList_SetupSlotBuffers, [](Game, s32, u32 start, s32 size) { return start + u32(size); });
    m.fake(VLM_Gfx_Init_SetDisplayMode);
    m.fake(View_InitDefaults);
    view = &m.fake(View_SetScreenSize, [](Game, GfxStateP, u32 base, s32 size) { return base + u32(size); });
    layout =
        &m.fake(ObjMgr_ComputeLayout, [](Game, ObjMgrP, s32, s32, u32 memory, s32) { return memory + kPoolBytes; });
    m.fake(ObjMgr_Init);
    dispatch = &m.fake(ObjMgr_SetDispatch);
    replay = &m.fake(Replay_InitBuffers, [](Game, u32 cursor, u32 size) { return cursor + size; });
    track = &m.fake(TrackRec_InitBuffers, [](Game, u32, u32 cursor) { return cursor + kTrackBytes; });
    registry = &m.fake(CDI_RegistryInit, [](Game, CdiRegistryP, u32 base, u32 size) { return base + size; });
    m.fake(CDI_LoadIndex);
    callback = &m.fake(CDI_SetRegisterCallback);
    timer = &m.fake(VLM_FrameTimer_Init);
    input = &m.fake(VLM_Input_Init);
    m.fake(AnimPool_Init);
    spawn = &m.fake(Obj_SpawnClass);
  }

  FakeCalls<s32, u32, s32>* slots = nullptr;
  FakeCalls<GfxStateP, u32, s32>* view = nullptr;
  FakeCalls<ObjMgrP, s32, s32, u32, s32>* layout = nullptr;
  FakeCalls<ObjMgrP, ObjHandler>* dispatch = nullptr;
  FakeCalls<u32, u32>* replay = nullptr;
  FakeCalls<u32, u32>* track = nullptr;
  FakeCalls<CdiRegistryP, u32, u32>* registry = nullptr;
  FakeCalls<CdiRegistryP, CdiRegisterCallback>* callback = nullptr;
  FakeCalls<FrameTimerP, f32>* timer = nullptr;
  FakeCalls<InputStateP, u32>* input = nullptr;
  FakeCalls<s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32>* spawn = nullptr;
};

TEST_F(EngineStart, CarvesItsBlockInOrder) {
  *g_vblankDivider_CountTo2 = 1;
  VLM_EngineInit(g());

  EXPECT_EQ(trace_of({"Snd_Init", "Gfx_BuildStaticList", "GeList_InitGlobals", "VLM_Gfx_Init_SetDisplayMode",
                      "View_InitDefaults", "ObjMgr_Init", "CDI_LoadIndex", "AnimPool_Init", "Obj_SpawnClass"}),
            (std::vector<std::string>{"Snd_Init", "Gfx_BuildStaticList", "GeList_InitGlobals",
                                      "VLM_Gfx_Init_SetDisplayMode", "View_InitDefaults", "ObjMgr_Init",
                                      "CDI_LoadIndex", "AnimPool_Init", "Obj_SpawnClass"}));
  EXPECT_EQ(*g_vblankDivider_CountTo2, 0u);
  const u32 block = *g_engineHeapBlock;
  ASSERT_NE(block, 0u);
  const u32 base = (block + 63) & ~63u;
  EXPECT_ELEMENTS(slots->calls, std::make_tuple(0, base, 0x40000), std::make_tuple(1, base + 0x40000, 0x50000),
                  std::make_tuple(2, base + 0x90000, 0x40000));
  EXPECT_ELEMENTS(view->calls, std::make_tuple(g_Gfx.ptr(), base + 0xD0000, 0x10000));
  EXPECT_ELEMENTS(layout->calls, std::make_tuple(g_ObjectTable.ptr(), 320, 1024, base + 0xE0000, 128));
  EXPECT_EQ(std::get<1>((*dispatch)[0]).addr(), GAME_FN_TYPE(VLM_Obj_MessageRouter)::addr);
  const u32 after_pool = base + 0xE0000 + kPoolBytes;
  EXPECT_ELEMENTS(replay->calls, std::make_tuple(after_pool, 0x80000u));
  EXPECT_ELEMENTS(track->calls, std::make_tuple(g_TrackRec.addr, after_pool + 0x80000));
  const u32 registry_base = after_pool + 0x80000 + kTrackBytes;
  EXPECT_ELEMENTS(registry->calls, std::make_tuple(g_CDI_Registry.ptr(), registry_base,
                                                   base + kBlockBytes - kReserveBytes - registry_base));
  EXPECT_EQ(std::get<1>((*callback)[0]).addr(), GAME_FN_TYPE(CDI_OnResourceRegistered)::addr);
  EXPECT_ELEMENTS(timer->calls, std::make_tuple(g_FrameTimer.ptr(), 20.0f));
  EXPECT_ELEMENTS(input->calls, std::make_tuple(g_Input.ptr(), k_InputSettings.addr));
  EXPECT_ELEMENTS(spawn->calls, std::make_tuple(3, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0u));
}

// Mended: a block the heap cannot give, or a reserve larger than what the carving leaves, ends
// the run with one line naming the sizes (the game would carve from address 0, or hand the
// registry a size below zero).
TEST_F(EngineStart, BlockOrReserveThatDoesNotFitEndsTheRun) {
  m.plant(k_EngineSizeScale, 64.0f);  // 64 MiB: more than the heap holds
  EXPECT_DEATH(
      VLM_EngineInit(g()),
      "^\\[kestrin\\] VLM_EngineInit at 0880481c: no engine block of 67108864 bytes \\(trunc\\(2\\^20 x 64\\)\\)"
      " in the game's heap\n$");
  m.plant(k_EngineSizeScale, 4.0f);
  m.plant(k_EngineReserveScale, 4.0f);
  EXPECT_DEATH(VLM_EngineInit(g()),
               "^\\[kestrin\\] VLM_EngineInit at 0880481c: the engine block of 4194304 bytes has "
               "[0-9]+ bytes left for the resource registry, below its reserve of 4194304\n$");
}

// A model file's part table is relocated in place from the offset and count the file gives: a
// file that claims more than its bytes hold, or tables over its own header, is registered empty,
// and nothing after it changes.
TEST_F(Boot, AModelThatClaimsPartsPastItsFileIsRegisteredEmpty) {
  const Ptr<CdiEntry> entry(0x08900000);
  const Ptr<s16> counters(0x08900100);
  constexpr u32 kFile = 0x09123450, kSize = 0x800, kAfter = 0x10000;
  struct Case {
    u32 magic;
    u16 parts;
    u32 part_table, sub_header;  // +40 and +48
    bool fits;
  } cases[] = {
      {0, 20, 0, 0x40, true},                     // the plain layout: the part table at +48
      {0, 21, 0, 0x40, false},                    // one record past the file's end
      {0, 0xFFFF, 0, 0x40, false},                // 6 MB of records
      {0, 1, 0, 0xFFFFFFF0, false},               // an offset far past the file
      {kModelMagicMdz2, 10, 0x40, 0x7E0, true},   // with a sub-header that ends at the file's end
      {kModelMagicMdz2, 10, 0x40, 0x7F0, false},  // a sub-header past it
      {kModelMagicMdz2, 0, 0, 0x40, true},        // no parts: the table's offset is not read
      // A part table over the header: relocating its words rewrites the sub-header's offset at
      // +48 (here to the mesh data's address), and the sub-header's words went there.
      {kModelMagicMdz2, 1, 10, 0x160, false},
      {0, 1, 0, 8, false},                     // the plain layout's part table over its header
      {kModelMagicPmd, 1, 0x40, 0x20, false},  // a sub-header whose table words land on the header
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts);
    guest_fill(g_Gfx.ptr(), 0, u32(sizeof(GfxState)));
    guest_fill(kFile, 0, kSize, kSize);
    guest_fill(kFile + kSize, 0xA5, kAfter, kAfter);
    const ModelFileP f(kFile);
    f->magic = c.magic;
    f->part_count = c.parts;
    f->part_table = c.part_table;
    f->mesh_data = 0x700;
    f->sub_header = c.sub_header;
    entry->data = kFile;
    entry->size = kSize;
    counters[0] = 7;
    const u64 refused = game_note_count("CDI_OnResourceRegistered model");
    EXPECT_EQ(CDI_OnResourceRegistered(g(), entry, 0, counters), 0);
    EXPECT_EQ(gfx_model_record(g_Gfx.ptr(), 7)->file, c.fits ? kFile : 0u);
    EXPECT_EQ(game_note_count("CDI_OnResourceRegistered model") - refused, c.fits ? 0u : 1u);
    u32 changed = 0;
    for (u32 i = 0; i < kAfter; ++i) changed += Ptr<u8>(kFile + kSize + i)[0] != 0xA5;
    EXPECT_EQ(changed, 0u);
  }
}

// Models and textures get the next slot of their counter and hand their data to the graphics
// engine; their entry then holds the slot and keeps the data address in its size word, and the
// slot's model record points back at the entry. Other kinds change nothing.
TEST_F(Boot, RegistrationCallbackPerKind) {
  auto& models = m.fake(Gfx_RegisterModel);
  auto& textures = m.fake(Gfx_RegisterTexture);
  const Ptr<CdiEntry> entry(0x08900000);
  const Ptr<s16> counters(0x08900100);
  struct Case {
    s8 kind;
    s16 model_counter, texture_counter;
    s16 model_after, texture_after;
  } cases[] = {
      {0, 7, 40, 8, 40},
      {1, 7, 40, 7, 41},
      {2, 7, 40, 7, 40},
      {-1, 7, 40, 7, 40},
      // Mended: a slot past the graphics table has no record to point back from.
      {0, 600, 40, 601, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    guest_fill(g_Gfx.ptr(), 0, u32(sizeof(GfxState)));
    entry->data = 0x09123450;
    entry->size = 0x800;
    counters[0] = c.model_counter;
    counters[1] = c.texture_counter;
    const size_t model_calls = models.count(), texture_calls = textures.count();
    EXPECT_EQ(CDI_OnResourceRegistered(g(), entry, c.kind, counters), 0);
    EXPECT_EQ(counters[0], c.model_after);
    EXPECT_EQ(counters[1], c.texture_after);
    const bool registered = c.kind == 0 || c.kind == 1;
    const s32 slot = c.kind == 1 ? c.texture_counter : c.model_counter;
    EXPECT_EQ(entry->data, registered ? u32(slot) : 0x09123450u);
    EXPECT_EQ(entry->size, registered ? 0x09123450u : 0x800u);
    EXPECT_EQ(models.count() - model_calls, c.kind == 0 ? 1u : 0u);
    EXPECT_EQ(textures.count() - texture_calls, c.kind == 1 ? 1u : 0u);
    if (c.kind == 0) { EXPECT_EQ(models.calls.back(), std::make_tuple(g_Gfx.ptr(), slot, 0x09123450u)); }
    if (c.kind == 1) { EXPECT_EQ(textures.calls.back(), std::make_tuple(g_Gfx.ptr(), slot, 0x09123450u)); }
    if (registered && slot < 512) {
      const GfxModelRecordP record = g_Gfx.ptr().at(&GfxState::models).begin() + slot;
      EXPECT_EQ(c.kind == 0 ? record->model_entry : record->texture_entry, entry.addr());
    }
  }
  // Nothing was written past the model table (the texture table follows it).
  for (u32 i = 0; i < 512; ++i) EXPECT_EQ(g_Gfx->textures[i].file, 0u);
}

// An exit while the main thread waits on a load ends the main thread at its next vblank wait:
// no frame runs, the engine is shut down, and the boot thread wakes and exits the game.
TEST_F(Boot, ExitDuringALoadingWaitEndsTheGame) {
  fake_boot_neighbours();
  s32 waits = 0;
  m.fake(VLM_EngineInit, [&](Game g) {
    for (;;) {
      ++waits;
      VLM_WaitVBlankIfNotInVBlank(g);
    }
  });
  auto& frames = m.fake(VLM_FrameTick);
  pass(os::sceKernelExitGame);
  // The user asks to leave while the load runs (the system's exit callback, called here from a
  // thread of the test).
  const u32 user = m.function<void(u32, u32)>("user", [](Game g, u32, u32) {
    os::sceKernelDelayThread(g, 100000);
    VLM_ExitCallback(g, 0, 0, 0);
  });
  EXPECT_EQ(start(g(), 33, kArgs), 0);
  m.start_thread("user", user, 0x30);
  m.run_threads();

  EXPECT_EQ(frames.count(), 0u);
  EXPECT_GT(waits, 2);
  EXPECT_EQ(*g_engineExitFlag, 1);
  EXPECT_EQ(trace_of({"CDI_Shutdown", "Net_Leave", "Gfx_ReleaseResources", "Snd_Shutdown", "sceKernelExitGame"}),
            (std::vector<std::string>{"CDI_Shutdown", "Net_Leave", "Gfx_ReleaseResources", "Snd_Shutdown",
                                      "sceKernelExitGame"}));
  EXPECT_LT(threadman_find(static_cast<u32>(*g_mainThreadId)), 0);  // ended and deleted
}

// The loop tests the flag after each frame: an exit that came before the first frame still
// lets one frame run.
TEST_F(Boot, OneFrameRunsWhenTheExitCameFirst) {
  fake_boot_neighbours();
  m.fake(VLM_EngineInit, [](Game) { *g_engineExitFlag = 1; });
  m.fake(VLM_Ge_SetCallback);
  auto& frames = m.fake(VLM_FrameTick);
  pass(os::sceKernelExitGame);
  run_boot();
  EXPECT_EQ(frames.count(), 1u);
  EXPECT_EQ(trace_of({"VLM_FrameTick", "Net_Leave", "sceKernelExitGame"}),
            (std::vector<std::string>{"VLM_FrameTick", "Net_Leave", "sceKernelExitGame"}));
}

// The engine globals are constructed in their order with (1, 0xFFFF) and destroyed in the
// reverse order, the gun record excepted, with (0, 0xFFFF); any other priority does nothing.
TEST_F(Boot, StaticConstructionOfTheEngineGlobals) {
  std::vector<std::pair<std::string, u32>> order;
  m.fake(CDI_RegistryCtor, [&](Game, CdiRegistryP r) { order.push_back({"CDI_RegistryCtor", r.addr()}); });
  m.fake(CDI_RegistryDtor, [&](Game, CdiRegistryP r) { order.push_back({"CDI_RegistryDtor", r.addr()}); });
  m.fake(Input_StateCtor, [&](Game, InputStateP p) { order.push_back({"Input_StateCtor", p.addr()}); });
  m.fake(Input_StateDtor, [&](Game, InputStateP p) { order.push_back({"Input_StateDtor", p.addr()}); });
  m.fake(Gfx_StateCtor, [&](Game, GfxStateP p) { order.push_back({"Gfx_StateCtor", p.addr()}); });
  m.fake(Gfx_StateDtor, [&](Game, GfxStateP p) { order.push_back({"Gfx_StateDtor", p.addr()}); });
  const auto word = [&](const char* name) { return [&order, name](Game, u32 a) { order.push_back({name, a}); }; };
  m.fake(View_StateCtor, word("View_StateCtor"));
  m.fake(View_StateDtor, word("View_StateDtor"));
  m.fake(Sound_ManagerCtor, word("Sound_ManagerCtor"));
  m.fake(Sound_ManagerDtor, word("Sound_ManagerDtor"));
  m.fake(Sound_BankSetCtor, word("Sound_BankSetCtor"));
  m.fake(Sound_BankSetDtor, word("Sound_BankSetDtor"));
  m.fake(Obj_TableCtor, word("Obj_TableCtor"));
  m.fake(Obj_TableDtor, word("Obj_TableDtor"));
  m.fake(Net_StateCtor, word("Net_StateCtor"));
  m.fake(Net_StateDtor, word("Net_StateDtor"));
  m.fake(Timer_FrameTimerCtor, word("Timer_FrameTimerCtor"));
  m.fake(Timer_FrameTimerDtor, word("Timer_FrameTimerDtor"));
  m.fake(Gun_GlobalCtor, word("Gun_GlobalCtor"));

  Main_StaticInit(g(), 1, 0xFFFE);
  Main_StaticInit(g(), 2, 0xFFFF);
  EXPECT_TRUE(order.empty());
  Main_GlobalCtor(g());
  const std::vector<std::pair<std::string, u32>> constructed = {
      {"CDI_RegistryCtor", 0x08a65260}, {"Input_StateCtor", 0x08a6b34c},   {"Gfx_StateCtor", 0x08a6b640},
      {"View_StateCtor", 0x08a7bf30},   {"Sound_ManagerCtor", 0x08a7c810}, {"Sound_BankSetCtor", 0x08a7c930},
      {"Obj_TableCtor", 0x08a80ac8},    {"Net_StateCtor", 0x08a827dc},     {"Timer_FrameTimerCtor", 0x08a82e40},
      {"Gun_GlobalCtor", 0x08a82ee0}};
  EXPECT_EQ(order, constructed);
  order.clear();
  Main_GlobalDtor(g());
  const std::vector<std::pair<std::string, u32>> destroyed = {
      {"Timer_FrameTimerDtor", 0x08a82e40}, {"Net_StateDtor", 0x08a827dc},     {"Obj_TableDtor", 0x08a80ac8},
      {"Sound_BankSetDtor", 0x08a7c930},    {"Sound_ManagerDtor", 0x08a7c810}, {"View_StateDtor", 0x08a7bf30},
      {"Gfx_StateDtor", 0x08a6b640},        {"Input_StateDtor", 0x08a6b34c},   {"CDI_RegistryDtor", 0x08a65260}};
  EXPECT_EQ(order, destroyed);
}

// The stop entry calls the function its word names, with that function's address.
TEST_F(Boot, StopEntryCallsThroughItsWord) {
  const u32 stop = m.function<void(u32)>("stop");
  *g_BootStopHandler = stop;
  EXPECT_EQ(VLM_Boot_StopEntry(g()), 0);
  EXPECT_ELEMENTS(m.calls<void(u32)>(stop).calls, std::make_tuple(stop));
}

}  // namespace
