// Event scenes: the scene's archive file is loaded under the loading screen at the registry
// level of its group, then the scene player starts it. The loading loop draws the overlay and a
// blinking sign every frame until the loader is idle.
#include <array>

#include "game/engine/objects/object_services.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/event_scene.h"
#include "game/flow/game_boot.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/flow/flow.h"
#include "game/mission/radio.h"
#include "game/mission/radio/radio_queue.h"
#include "runtime/core/alx.h"

namespace {

constexpr s32 kFirstLateScene = 19;  // scenes 0..18 load at level 8, later ones at level 9
constexpr s32 kEarlySceneLevel = 8;
constexpr s32 kLateSceneLevel = 9;
constexpr u8 kOverlayUnderPass = 10;
constexpr u8 kOverlayTopPass = 25;
constexpr f32 kLoadingSignDepth = 100.0f;  // the sign's object depth (chosen)
constexpr s32 kLoadingSignTexture = 70;
constexpr s32 kBlinkPeriod = 80;  // 60 Hz ticks: shown for the first 40 of every 80
constexpr s32 kBlinkShown = 40;
constexpr s32 kSignMaterial = 3;
constexpr s32 kSignDepthMode = 6;

// The scene files (chosen names: one file per scene, numbered).
constexpr auto scene_files() {
  std::array<std::array<char, 16>, kEventScenes> t{};
  for (s32 i = 0; i < kEventScenes; ++i) {
    const char name[] = "EVENT00.PMF";
    for (size_t k = 0; k < sizeof(name); ++k) t[i][k] = name[k];
    t[i][5] = static_cast<char>('0' + i / 10);
    t[i][6] = static_cast<char>('0' + i % 10);
  }
  return t;
}

}  // namespace

PROVISIONAL_VALUE(k_MissionSceneFiles, scene_files());

GAME_BODY(Mission_PlayEventScene, void, s32 scene) {
  // A scene beyond the table has no file: as a negative one.
  if (scene < 0 || scene >= kEventScenes) {
    Radio_StopAll(g);
    return;
  }
  const s32 level = scene < kFirstLateScene ? kEarlySceneLevel : kLateSceneLevel;
  CDI_RestoreLevel(g, g_CDI_Registry.ptr(), level);
  VLM_LoadingScreen_Loop2_60Hz(g, Ptr<const char>(k_MissionSceneFiles.addr + 16u * static_cast<u32>(scene)));
  CDI_SaveLevel(g, g_CDI_Registry.ptr(), level + 1);
  Radio_SetSceneNumber(g, static_cast<u8>(scene));
  Scene_StartNamed(g, scene);
}

GAME_BODY(VLM_LoadingScreen_Loop2_60Hz, void, Ptr<const char> name) {
  const GfxStateP gfx = g_Gfx.ptr();
  gfx.store<u64>(16, 0);
  gfx.store<f32>(24, 0.0f);
  os::sceGeDrawSync(g, 0);
  CDI_RequestLoad(g, g_CDI_Registry.ptr(), name, 0);
  const ObjectP overlay(Menu_OverlayGet(g));
  if (!overlay) return;
  while (!VLM_Shutdown_WakeBootThread(g) && CDI_LoaderBusy(g, 1) != 0) {
    VLM_FrameTimer_Update_DeltaProducer(g, g_FrameTimer.ptr());
    for (s32 slot = 0; slot < 3; ++slot) GeList_CopyFrameContext(g, slot);
    *g_gfxCtxSlot = 0;
    Gfx_BeginFrameList(g, gfx);
    Gfx_ResetObjectTable(g, gfx);
    Obj_Send(g, overlay, overlay, kOverlayUnderPass, 0);
    Gfx_BeginObject(g, gfx, kLoadingSignDepth);
    *g_loadBlinkPhase2 += *g_ft_delta_60HzTicks;
    // The whole part of the phase, truncated as the guest converts it.
    const s32 whole = alx_trunc_w_s(*g_loadBlinkPhase2);
    if (whole % kBlinkPeriod < kBlinkShown) {
      Gfx_BindTexture(g, gfx, static_cast<s32>(Res_GetById(g, kLoadingSignTexture)), 0);
      Gfx_ApplyMaterial(g, gfx, kSignMaterial, kSignDepthMode);
    }
    Gfx_EndObject(g, gfx);
    Obj_Send(g, overlay, overlay, kOverlayTopPass, 0);
    Gfx_EmitSortedObjects(g, gfx, 1);
    VLM_Flip_WaitVBlank_SetFrameBuf(g, gfx, 0);
  }
}
