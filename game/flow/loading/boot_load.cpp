// The boot load: sequence state 1, which brings in everything the front end needs that depends
// on the configuration in one update, then moves on to the front-end entry.
#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/loading/loading.h"
#include "game/flow/sequence.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/model/model_res.h"
#include "game/menu/font/font_service.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/replay/replay_stream.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/stream_control.h"

namespace {

template <size_t N>
struct BootNames {
  char rows[N][kBootNameRoom];
};

template <size_t N>
constexpr BootNames<N> boot_names(const char* const (&names)[N]) {
  BootNames<N> out{};
  for (size_t i = 0; i < N; ++i)
    for (size_t c = 0; names[i][c] != 0 && c + 1 < kBootNameRoom; ++c) out.rows[i][c] = names[i][c];
  return out;
}

constexpr const char* kBootGlyphRequestRow[1] = {kBootGlyphRequestName};
constexpr s32 kBootStateFrontEndEntry = 15;
constexpr s32 kBootResidentLevel = 1;
constexpr u8 kBootFadeUncover = 2;
constexpr u32 kBootBankFlat = 0, kBootBank3d = 1;

Ptr<const char> row(u32 table, s32 i) { return Ptr<const char>(table + kBootNameRoom * static_cast<u32>(i)); }

}  // namespace

PROVISIONAL_VALUE(k_BootLangPacks, boot_names(kBootLangPackNames));
PROVISIONAL_VALUE(k_BootPacks, boot_names(kBootPackNames));
PROVISIONAL_VALUE(k_BootTextures, boot_names(kBootTextureNames));
PROVISIONAL_VALUE(k_BootBanks, boot_names(kBootBankNames));
PROVISIONAL_VALUE(k_BootGlyphRequest, boot_names(kBootGlyphRequestRow));

GAME_BODY(Seq_BootLoadState, void, s32 phase) {
  if (phase != 0) return;
  *g_loadScreenMode = 0;
  Menu_OverlayDestroy(g);
  CDI_RestoreLevel(g, g_CDI_Registry.ptr(), 0);
  Mes_ClearState(g);
  Config_InitFromSystem(g, g_Config.ptr());
  // Mended: a language outside the table loads no pack.
  const s32 language = Config_Language(g, g_Config.ptr());
  if (language >= 0 && language < kLanguages) VLM_LoadingScreen_Loop_60Hz(g, row(k_BootLangPacks.addr, language));
  Font_Init(g, g_FontSvc.ptr(), Replay_GetSaveImage(g));
  Font_StartGlyphThread(g, g_FontSvc.ptr(), k_BootGlyphRequest.ptr(), 1);
  *g_loadScreenMode = 1;
  for (s32 i = 0; i < kBootPacks; ++i) VLM_LoadingScreen_Loop_60Hz(g, row(k_BootPacks.addr, i));
  while (Font_GetState(g, g_FontSvc.ptr()) != 0) VLM_WaitVBlankIfNotInVBlank(g);
  Font_Shutdown(g, g_FontSvc.ptr());
  // The registration callback moved each texture's data address into its entry's size field.
  // Mended: a texture missing from the packs is not registered (the entry would be read
  // through null).
  for (s32 i = 0; i < kBootTextures; ++i) {
    const CdiEntryP e = CDI_FindByName(g, g_CDI_Registry.ptr(), row(k_BootTextures.addr, i));
    if (e) Gfx_RegisterTexture(g, g_Gfx.ptr(), kBootTextureIds[i], e->size);
  }
  CDI_SaveLevel(g, g_CDI_Registry.ptr(), kBootResidentLevel);
  Fade_Start(g, g_Fader.ptr(), kBootFadeUncover, kBootFadeTicks);
  Snd_LoadBank(g, g_SoundManager.ptr(), row(k_BootBanks.addr, 0), kBootBankFlat);
  Snd_LoadBank(g, g_SoundManager.ptr(), row(k_BootBanks.addr, 1), kBootBank3d);
  Snd_LoadBank(g, g_SoundManager.ptr(), row(k_BootBanks.addr, 2), kBootBank3d);
  Snd_ApplyMusicVolume(g, g_SndStreamCtl.ptr());
  Snd_ApplyVolumeSetting1(g, g_SoundManager.ptr());
  Snd_ApplyVolumeSetting2(g, g_SoundManager.ptr());
  *g_SeqState = kBootStateFrontEndEntry;
}
