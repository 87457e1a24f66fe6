// The game patches started in the program's order over fakes of every function they wrap: all
// hooks and substitutes taken, and the chains they make where two patches wrap one function.
#include <algorithm>
#include <iterator>
#include <vector>

#include "game/effects/puff_effects.h"
#include "game/sound/manager/manager.h"
#include "game/units/unit_model.h"
#include "game/hangar/presentation/presentation.h"
#include "game/units/special_units.h"
#include "game/flow/scene/scene.h"
#include "game/engine/config/config.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/sysdlg/save_request.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/frontend/map/free_mission.h"
#include "game/frontend/map/map_screen.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/hud/hud.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/message/message.h"
#include "game/mission/mission.h"
#include "game/mission/radio/radio_object.h"
#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/match/match_state.h"
#include "game/multiplayer/modes/flags.h"
#include "game/patches/patches.h"
#include "game/player/camera.h"
#include "game/player/flight_model.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/replay/replay.h"
#include "game/replay/replay_playback.h"
#include "game/units/ground/ground_unit.h"
#include "game/units/npc/npc_aircraft.h"
#include "game/world/terrain_draw.h"
#include "runtime/core/hle.h"
#include "runtime/host/qol_switches.h"
#include "tests/game/patches/patch_fixture.h"

namespace {

constexpr u32 kPatchStartupGun = Aircraft_FireGun.addr, kPatchStartupBrake = Ctrl_Brake.addr,
              kSpawn = Obj_SpawnClass.addr;
constexpr u32 kYawAxis = Aircraft_YawAxis.addr, kChangeView = Ctrl_ChangeView.addr;
// The pad's auto-repeat (its header's button names clash with the host pad's).
constexpr u32 kPatchStartupAutoRepeat = 0x089d8714;
// Every function hooked through the function table, with the word the image check reads.
struct Hooked {
  u32 addr;
  // Zero means no word is planted for this entry; the constructor pokes only nonzero words.
  u32 word;
};
// The test walks this table by index next to before_, and each address stands here once. The 47
// entries account for the 48 installs expected below, because the gun is hooked twice.
constexpr Hooked kPatchStartupHooked[] = {
    {VLM_VBlankISR_FrameGate_DIV2.addr, 0},
    {Mission_Tick.addr, 0},
    {kPatchStartupGun, 0x27BDFF00},
    {Aircraft_ReloadRacks.addr, 0},
    {Npc_PlaneHandler.addr, 0},
    {Ground_UnitHandler.addr, 0},
    {Ctrl_AutoLevel.addr, 0},
    {kPatchStartupBrake, 0},
    {Ctrl_Accelerate.addr, 0},
    {Ctrl_SwitchTarget.addr, 0},
    {Ctrl_FireMissile.addr, 0},
    {Aircraft_BankTurn.addr, 0},
    {Anim_RateLimit.addr, 0},
    {Aircraft_FlowAlign.addr, 0},
    {Aircraft_ExtractEuler.addr, 0},
    {VLM_Flip_WaitVBlank_SetFrameBuf.addr, 0},
    {Player_UpdateStatus.addr, 0},
    {Radio_Handler.addr, 0},
    {FreeMission_Handler.addr, 0},
    {Hud_Handler.addr, 0},
    {NetTask_Handler.addr, 0},
    {NetPlane_Handler.addr, 0},
    {NetObj_Handler.addr, 0},
    {Mes_DrawCodes.addr, 0},
    {Menu_CursorDraw.addr, 0},
    {Terrain_AdvanceSeaScroll.addr, 0},
    {kPatchStartupAutoRepeat, 0},
    {Replay_FrameUpdate.addr, 0},
    {Replay_Control.addr, 0},
    {VLM_Obj_MessageRouter.addr, 0},
    {Config_TickClock.addr, 0},
    {VLM_Savedata_PollAndFrameCountdown.addr, 0},
    {Player_FlightFSM.addr, 0},
    {Player_UpdateDeath.addr, 0},
    {Player_UpdateLost.addr, 0},
    {Camera_Handler.addr, 0},
    {VLM_Sound_Tick_Milliseconds.addr, 0},
    {Unit_PoseModel.addr, 0},
    {Fx_PuffColumnHandler.addr, 0},
    {Unit_TickMarkTimer.addr, 0},
    {HangarView_AircraftHandler.addr, 0},
    {SceneObj_Handler.addr, 0},
    {kYawAxis, 0x27BDFFD0},
    {kSpawn, 0x27BDFFD0},
    {Aircraft_FireWeapon.addr, 0x27BDFE70},
    {Player_SpeedIntegrator.addr, 0x27BDFFA0},
    {VLM_FrameTimer_Update_DeltaProducer.addr, 0},
};
// The functions the look-up substitutes.
constexpr u32 kSubstituted[] = {Camera_Handler.addr, Ctrl_RudderLeft.addr, Ctrl_RudderRight.addr, kPatchStartupBrake,
                                Ctrl_Accelerate.addr};

// Shared by the plain counting fakes and the gun. It lives outside the fixture because the fakes
// are bare function pointers with no object to reach; the constructor sets it back to zero.
int s_runs = 0;
void fake_counted(GuestContext*, u8*) { ++s_runs; }
// Goes through the function table at call time instead of calling fake_spawn directly, so a hook
// installed on the spawn sees the call made from inside the gun. Without that no shot event would
// arise.
void fake_gun(GuestContext* c, u8* ram) {
  ++s_runs;
  g_func_ptr[func_index(kSpawn)](c, ram);
}
// A nonzero v0 tells the caller that an object was made; a spawn that returns 0 does not count as
// a shot. It leaves s_runs alone, so that counter shows gun runs only.
void fake_spawn(GuestContext* c, u8*) { c->v0() = 1; }
// Kept apart from s_runs so the test can tell a view change from a run of the game's brake in the
// same call.
int s_views = 0;
void fake_change_view(GuestContext*, u8*) { ++s_views; }

std::vector<u32> s_installs;

// The constructor follows the program's order: fakes into the table, a snapshot of the table, the
// look-up override, then the install. Each test therefore starts with every patch already in
// place.
class PatchStartup : public PatchTest {
 protected:
  PatchStartup() {
    s_runs = s_views = 0;
    s_installs.clear();
    for (const Hooked& h : kPatchStartupHooked) {
      m.add(h.addr, h.addr == kPatchStartupGun ? fake_gun : h.addr == kSpawn ? fake_spawn : fake_counted);
      if (h.word) m.poke<u32>(h.addr, h.word);
    }
    // These two are reached only through the look-up substitutes, so they are missing from the
    // hooked table and need their fakes added here.
    for (u32 a : {Ctrl_RudderLeft.addr, Ctrl_RudderRight.addr}) m.add(a, fake_counted);
    m.add(kChangeView, fake_change_view);
    m.build();
    // Has to stand between the build, which fills the table, and the install, which replaces its
    // entries; taken later, it would hold the hooks themselves.
    for (const Hooked& h : kPatchStartupHooked) before_.push_back(g_func_ptr[func_index(h.addr)]);
    saved_qol_ = g_qol;
    g_qol = QolSwitches{};
    recomp_set_lookup_overrides(qol_override, nullptr);
    // Records the address before forwarding to the real installer, so an attempt is listed whether
    // or not it succeeds. The lambda captures nothing, which is why the list is at file level.
    patch_set_hook_installer([](u32 addr, RecompFn fn, RecompFn* previous) {
      s_installs.push_back(addr);
      return hook_install(addr, fn, previous);
    });
    // Set before patches_install runs, so that the 60 FPS hooks are among those taken. The capture
    // keeps the start-up messages out of the test output.
    ScopedEnv fps("KESTRIN_FPS", "60");
    capture_stdout([&] { patches_install(m.ram); });
  }
  // Runs before the base destructor, which then resets the modules and removes the recording
  // installer.
  ~PatchStartup() override {
    recomp_set_lookup_overrides(nullptr, nullptr);
    g_qol = saved_qol_;
  }
  std::vector<RecompFn> before_;
  QolSwitches saved_qol_;
};

TEST_F(PatchStartup, EveryHookAndSubstituteIsTaken) {
  // One for each of the 47 table entries, plus the second hook on the gun.
  EXPECT_EQ(s_installs.size(), 48u);
  for (size_t i = 0; i < std::size(kPatchStartupHooked); ++i) {
    SCOPED_TRACE(kPatchStartupHooked[i].addr);
    EXPECT_EQ(std::count(s_installs.begin(), s_installs.end(), kPatchStartupHooked[i].addr),
              kPatchStartupHooked[i].addr == kPatchStartupGun ? 2 : 1);
    EXPECT_NE(g_func_ptr[func_index(kPatchStartupHooked[i].addr)], before_[i]);
  }
  for (u32 a : kSubstituted) {
    SCOPED_TRACE(a);
    // The look-up must give something other than the current table entry. For the camera, brake
    // and accelerate that entry is already a hook, so the substitute is a further layer on top.
    EXPECT_NE(recomp_lookup(a), g_func_ptr[func_index(a)]);
  }
}

TEST_F(PatchStartup, PatchesOnOneFunctionChainInInstallationOrder) {
  // The player's gun on a tick with two 30 Hz steps due: rumble's wrapper, then the 60 FPS
  // one running the game twice; each run's shot is an event.
  constexpr u32 kPlayer = 0x08950000;
  m.poke<u32>(g_PlayerTransform.addr, kPlayer);
  m.poke<u8>(kNavScreen, 12);
  g_fps.legacy_steps = 2;
  m.ctx.a0() = kPlayer;
  m.call(kPatchStartupGun);
  // Only fake_gun counts here, so 2 means the game's body ran once per due step inside a single
  // call.
  EXPECT_EQ(s_runs, 2);
  u32 loss = 0;
  // The events are bits, so two shots collected before one poll still give 0x01.
  EXPECT_EQ(rumble_poll(m.ram, 1, &loss), 0x01u);

  // Brake through a register: the view change on R3 wraps the 60 FPS step, which wraps the
  // game; with no step due the game does not run, the view change still does.
  static u32 s_aux = 2;
  // s_aux is static so that this lambda can read it without a capture. The value 2 is R3 held
  // down.
  ctrl_set_pad_source([] {
    PadState pad = kPadNeutral;
    pad.aux = s_aux;
    return pad;
  });
  s_runs = 0;
  g_fps.legacy_steps = 0;
  // Goes through the look-up, as a call through a register does; m.call on the table entry would
  // miss the view-change wrapper.
  recomp_call_indirect(&m.ctx, m.ram, kImageBase, kPatchStartupBrake);
  EXPECT_EQ(s_runs, 0);
  EXPECT_EQ(s_views, 1);
  g_fps.legacy_steps = 1;
  recomp_call_indirect(&m.ctx, m.ram, kImageBase, kPatchStartupBrake);
  EXPECT_EQ(s_runs, 1);
  ctrl_set_pad_source(nullptr);
}

}  // namespace
