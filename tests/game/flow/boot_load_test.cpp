// The boot load: its calls in order, the language pack without the loading screen and the boot
// packs with it, the four textures under their fixed ids from the entries' size fields, the
// three resident banks, and the move to the front-end entry.
#include <algorithm>
#include <string>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/loading/loading.h"
#include "game/gfx/model/model_res.h"
#include "game/menu/font/font_service.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/replay/replay_stream.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/stream_control.h"
#include "tests/game/flow/flow_fixture.h"

namespace {

// Guest memory for the fake directory entries, and the address the faked Replay_GetSaveImage
// returns, which Font_Init must receive as its base.
constexpr u32 kBootLoadEntries = 0x09400000, kSaveImage = 0x09500000;

// Replaces the functions the boot load calls with fakes that append a line to one shared list, so
// a single comparison covers both the arguments and the order across subsystems. Fakes without a
// log line can still be checked through the call trace. A test steers the fakes by changing the
// fields before it runs the state.
class BootLoad : public FlowTest {
 protected:
  void SetUp() override {
    m.fake(Menu_OverlayDestroy);
    m.fake(CDI_RestoreLevel, [this](Game, CdiRegistryP, s32 level) {
      log("restore " + std::to_string(level));
      return 0;
    });
    m.fake(Mes_ClearState);
    m.fake(Config_InitFromSystem);
    // Reads the field at call time, so a test can change the language after SetUp.
    m.fake(Config_Language, [this](Game, ConfigP) { return language; });
    // Samples the screen mode at the moment of each load. The suffix therefore shows whether the
    // mode was on for that pack, which the final value alone could not tell.
    m.fake(VLM_LoadingScreen_Loop_60Hz, [this](Game, Ptr<const char> name) {
      log("load " + std::string(name.host()) + (*g_loadScreenMode != 0 ? " (screen)" : ""));
    });
    m.fake(Replay_GetSaveImage, [](Game) { return kSaveImage; });
    m.fake(Font_Init, [this](Game, FontSvcP, u32 base) {
      log("font " + std::to_string(base == kSaveImage));
      return 1;
    });
    m.fake(Font_StartGlyphThread, [this](Game, FontSvcP, Ptr<const char> request, s32 threaded) {
      log("glyphs " + std::string(request.host()) + " " + std::to_string(threaded));
    });
    // Reports busy for the first glyph_polls calls and done from then on. With 2 the answers are
    // 1, 1, 0, which gives the two vblank waits in the expected list.
    m.fake(Font_GetState, [this](Game, FontSvcP) { return glyph_polls-- > 0 ? 1 : 0; });
    m.fake(VLM_WaitVBlankIfNotInVBlank, [this](Game) { log("vblank"); });
    m.fake(Font_Shutdown, [this](Game, FontSvcP) {
      log("font closed");
      return 1;
    });
    // Each texture's entry holds its data address in its size field.
    m.fake(CDI_FindByName, [this](Game, CdiRegistryP, Ptr<const char> name) -> CdiEntryP {
      // The sixth character identifies the texture, so names passed here need at least that many.
      // For LANG_C_T it is 'C', 67: the entry sits 32 * 67 bytes past the base and its size field
      // ends in the byte 67.
      const std::string n = name.host();
      if (n == missing) return CdiEntryP();
      const CdiEntryP e(kBootLoadEntries + 32 * static_cast<u32>(n[5]));
      e->size = 0x09000000 + static_cast<u32>(n[5]);
      return e;
    });
    // The low byte of the file address turns back into the letter the lookup stored there. A line
    // such as "texture 507 C" thus proves that the slot was paired with the right entry's size
    // field.
    m.fake(Gfx_RegisterTexture, [this](Game, Ptr<GfxState>, s32 slot, u32 file) {
      log("texture " + std::to_string(slot) + " " + std::string(1, static_cast<char>(file & 0xFF)));
    });
    m.fake(CDI_SaveLevel, [this](Game, CdiRegistryP, s32 level) { log("save " + std::to_string(level)); });
    // The ticks are cast to an integer so that the log reads 30 and not 30.000000.
    m.fake(Fade_Start, [this](Game, FadeP, u8 mode, f32 ticks) {
      log("fade " + std::to_string(mode) + " " + std::to_string(static_cast<s32>(ticks)));
    });
    // Each bank gets the same handle; only the name, the 3D flag and the order are recorded.
    m.fake(Snd_LoadBank, [this](Game, SndManagerP, Ptr<const char> name, u32 is_3d) -> u16 {
      log("bank " + std::string(name.host()) + " " + std::to_string(is_3d));
      return 0x100;
    });
    m.fake(Snd_ApplyMusicVolume, [this](Game, SndStreamCtlP) {
      log("music volume");
      return 0;
    });
    m.fake(Snd_ApplyVolumeSetting1, [this](Game, SndManagerP) { log("volume 1"); });
    m.fake(Snd_ApplyVolumeSetting2, [this](Game, SndManagerP) { log("volume 2"); });
    *g_loadScreenMode = 1;
    *g_SeqState = 1;
  }

  void log(const std::string& s) { calls.push_back(s); }

  // Index 1 makes the boot load ask for LANG_EN.
  s8 language = 1;
  s32 glyph_polls = 2;
  // The exact name for which the directory lookup returns a null entry.
  std::string missing;
  std::vector<std::string> calls;
};

TEST_F(BootLoad, OneUpdateBringsInTheFrontEndsResourcesAndMovesOn) {
  Seq_BootLoadState(g(), 0);
  // These three fakes log nothing, so their order is taken from the trace.
  EXPECT_EQ(trace_of({"Menu_OverlayDestroy", "Mes_ClearState", "Config_InitFromSystem"}),
            (std::vector<std::string>{"Menu_OverlayDestroy", "Mes_ClearState", "Config_InitFromSystem"}));
  // The whole list is compared, so an extra, missing or moved call fails. The glyph thread is
  // started before the boot packs load and waited for after them; the textures follow once the
  // font is closed, and the level is saved before the sound banks load.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "restore 0",
                       "load LANG_EN",  // before the screen can draw
                       "font 1",
                       "glyphs GLYPH_REQ 1",
                       "load BOOT_COMMON (screen)",
                       "load BOOT_MENU (screen)",
                       "load BOOT_SOUND (screen)",
                       "vblank",
                       "vblank",  // until the glyphs are done
                       "font closed",
                       "texture 510 A",
                       "texture 509 B",
                       "texture 507 C",
                       "texture 506 D",
                       "save 1",
                       "fade 2 30",
                       "bank SE_SYSTEM 0",
                       "bank SE_EFFECT 1",
                       "bank SE_COMMON 1",
                       "music volume",
                       "volume 1",
                       "volume 2",
                   }));
  // The mode was off while LANG_EN loaded, so it must have been switched back on by now.
  EXPECT_EQ(*g_loadScreenMode, 1);
  EXPECT_EQ(*g_SeqState, 15);
}

// The draw pass does nothing; a language outside the table loads no pack, and a texture not
// in the packs is not registered (both mended).
TEST_F(BootLoad, NothingOnTheDrawAndNoPackOrTextureThatIsNotThere) {
  // With 1 as the second argument the state returns before any logged call and leaves the sequence
  // state alone.
  Seq_BootLoadState(g(), 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(*g_SeqState, 1);

  language = 7;
  // Only the lookup of this texture fails, so the other three must still be registered: one absent
  // entry does not end the sequence.
  missing = "LANG_C_T";
  Seq_BootLoadState(g(), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "load LANG_EN"), 0);
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.starts_with("texture"); }),
            3);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "texture 507 C"), 0);
  // Neither gap stops the boot load, which still reaches the same next state as a full run.
  EXPECT_EQ(*g_SeqState, 15);
}

}  // namespace
