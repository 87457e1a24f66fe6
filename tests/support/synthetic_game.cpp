#include "tests/support/synthetic_game.h"

#include <algorithm>
#include <cstdio>
#include <regex>

#include "game/engine/config/config.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/frame_driver.h"
#include "game/flow/game_boot.h"
#include "game/flow/loading/loading.h"
#include "game/flow/navigation/session.h"
#include "game/flow/music/music.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/gfx/view/view.h"
#include "game/menu/font/font_service.h"
#include "game/menu/text/sprite_text.h"
#include "runtime/core/boot.h"
#include "runtime/core/sha256.h"
#include "tests/support/synthetic_front.h"
#include "tests/support/synthetic_results.h"
#include "tests/support/synthetic_sound.h"
#include "tests/support/test_machine.h"
#include "tools/fixtures/exe_writer.h"
#include "tools/fixtures/iso_writer.h"
#include "tools/fixtures/param_sfo.h"
#include "tools/pgf/pgf_writer.h"

namespace {

// The case code of each copy of GeList_SetState, by state, as offsets from the copy.
constexpr u32 kStateCaseOffset[kGeStateCount] = {0x4C,  0x60,  0x74,  0x88,  0xC4,  0xD8,  0xEC,  0x100,
                                                 0x114, 0x128, 0x13C, 0x150, 0x168, 0x180, 0x198, 0x1B0,
                                                 0x1C4, 0x9C,  0xB0,  0x1D8, 0x1EC, 0x200};
// The five depth-mode cases of Gfx_ApplyMaterial.
constexpr u32 kDepthTestWrite = 0x089dfa4c, kDepthAlways = 0x089dfae4, kDepthTestOnly = 0x089dfb7c,
              kDepthNone = 0x089dfca4;

// The address of a global or a constant of the image, whatever its kind.
template <typename T>
constexpr u32 addr_of(const GuestVar<T>& v) {
  return v.addr;
}
template <typename T>
constexpr u32 addr_of(const ImageConst<T>& c) {
  return c.addr;
}
template <typename T>
constexpr u32 addr_of(Ptr<T> p) {
  return p.addr();
}

// Planted words further apart than this go into separate segments of the executable.
constexpr u32 kSegmentGap = 0x1000;

template <typename T>
std::vector<u8> bytes_of(const std::vector<T>& values) {
  std::vector<u8> b(values.size() * sizeof(T));
  std::memcpy(b.data(), values.data(), b.size());
  return b;
}

// A texture resource block: one element of w x h 4-bit texels, all of index `texel`, and a
// palette of opaque white (entry 0 transparent).
std::vector<u8> texture_block(u16 w, u16 h, u8 texel) {
  const u32 count = u32(w) * h / 2;
  std::vector<u8> b(32 + 16 + count + 64, 0);
  const auto put32 = [&](size_t at, u32 v) { std::memcpy(b.data() + at, &v, 4); };
  const auto put16 = [&](size_t at, u16 v) { std::memcpy(b.data() + at, &v, 2); };
  put32(16, 32);  // element 0
  put32(32, count);
  put16(36, w);
  put16(38, h);
  std::fill(b.begin() + 48, b.begin() + 48 + count, static_cast<u8>(texel | texel << 4));
  for (u32 i = 1; i < 16; ++i) put32(48 + count + 4 * i, 0xFFFFFFFF);
  return b;
}

// A table of 32-byte strings after a 4-byte header.
std::vector<u8> string_table(const std::vector<std::string>& rows, size_t room) {
  std::vector<u8> b(4 + rows.size() * room, 0);
  for (size_t i = 0; i < rows.size(); ++i) std::memcpy(b.data() + 4 + i * room, rows[i].data(), rows[i].size());
  return b;
}

// A glyph table after its 4-byte header: every character 8 x 12 texels from the sheet's corner.
std::vector<u8> glyph_table() {
  std::vector<u8> b(4 + 12 * 224, 0);
  for (size_t i = 0; i < 224; ++i) {
    const u16 rec[6] = {0, 0, 0, 8, 12, 0};
    std::memcpy(b.data() + 4 + 12 * i, rec, sizeof rec);
  }
  return b;
}

// The glyph request: eight bytes, the count, the codes.
std::vector<u8> glyph_request() {
  std::vector<u8> b(12 + 2 * std::size(SyntheticGame::kRequestedGlyphs), 0);
  const s32 n = static_cast<s32>(std::size(SyntheticGame::kRequestedGlyphs));
  std::memcpy(b.data() + 8, &n, 4);
  std::memcpy(b.data() + 12, SyntheticGame::kRequestedGlyphs, 2 * std::size(SyntheticGame::kRequestedGlyphs));
  return b;
}

}  // namespace

// A word, string or table of the game code's declarations, planted under its own name.
#define PLANT(name, value) plant_value(#name, addr_of(name), value)
#define PLANT_TEXT(name, text) plant_string(#name, addr_of(name), text)
#define PLANT_BYTES(name, bytes) plant(#name, addr_of(name), bytes)

SyntheticGame::SyntheticGame() {
  // The boot thread and the engine block: 1024^2 x 12 bytes with a reserve of 1024^2 x 1; the
  // exponent is also the frame timer's clamp.
  PLANT_TEXT(k_BootThreadName, "user_main");
  PLANT(k_BootThreadPriority, s32{0x20});
  PLANT(k_BootThreadStackKb, s32{256});
  PLANT(k_EngineSizeBase, 1024.0f);
  PLANT(k_FtMaxDeltaClamp, 2.0f);
  // The frame timer: milliseconds to 60 Hz ticks, at least one a frame. The milliseconds are
  // counted in half ticks (120 a second), floored, then halved and rounded up, so that a frame of
  // two vblanks (33 or 34 whole milliseconds) counts its 2 ticks whichever way the milliseconds
  // fall: whole ticks (60 a second, floored) would count 33 ms as 1 and run the game's motion at
  // two thirds of its speed at 30 frames a second.
  PLANT(k_FtTimeDivisor, 1000.0f);
  PLANT(k_FtTickRate, 120.0f);
  PLANT(k_FtTickScale, 0.5f);
  PLANT(k_FtMinDelta, 1.0f);
  PLANT(k_EngineSizeScale, 12.0f);
  PLANT(k_EngineReserveScale, 1.0f);
  // The frame: the draw lists' capacities (816 slots in all) and the second depth limit.
  PLANT_BYTES(g_DrawListCapacity, bytes_of<s32>({64, 64, 64, 32, 256, 64, 136, 136}));
  PLANT(k_FrameSecondDepth, 100.0f);
  // The vblank handler's divider test, by which the 60 FPS mode knows the image.
  plant_value("VLM_VBlankISR_FrameGate_DIV2+0x34", GAME_FN_TYPE(VLM_VBlankISR_FrameGate_DIV2)::addr + 0x34,
              u32{0x28420002});
  // Class 3, the top-level sequence: list 0, no model, draw list 7 (its state and overlay draws).
  plant("g_ObjClassTable[3]", g_ObjClassTable[3].addr(), bytes_of<u32>({0x00800000u, kSequenceHandlerAddr}));

  // The message router's paths: creation, update, destruction, the model and effect draws of
  // messages 10 and 11, every other message handed to the class; the near fade start of every
  // effect entry.
  std::vector<u32> router(kRouterMessages, kRouterPlainPath);
  router[0] = kRouterCreatePath;
  router[1] = kRouterUpdatePath;
  router[2] = kRouterDestroyPath;
  router[10] = kRouterModelDrawPath;
  router[11] = kRouterEffectDrawPath;
  PLANT_BYTES(g_RouterJumpTable, bytes_of(router));
  PLANT_BYTES(g_RouterEffectTable, bytes_of(std::vector<u32>(kRouterEffectTableCount, kRouterFadeNear)));

  // The graphics engine: every module's render-state switch, the depth modes, the defaults
  // (a cleared pixel carries the alpha bit).
  for (const GeModule& mod : k_GeFamily.modules) {
    if (!mod.carries(GeOp::SetState)) continue;
    std::vector<u32> table;
    for (s32 s = 0; s < kGeStateCount; ++s) table.push_back(mod[GeOp::SetState] + kStateCaseOffset[s]);
    plant(std::string("GeList_SetState table of the ") + mod.name + " module", mod.data.state_table, bytes_of(table));
  }
  // Depth mode 6, the mode of the 2-D layers, passes every pixel and writes no depth: the 2-D
  // sprites leave their vertices' depth unwritten (whatever the frame memory held), so with a
  // test a layer would hide the one drawn after it where the earlier one's stale depth was the
  // greater (the title's lines behind their own shadow).
  PLANT_BYTES(g_GfxDepthModeCases,
              bytes_of<u32>({kDepthNone, kDepthTestWrite, kDepthAlways, kDepthTestOnly, kDepthNone, kDepthTestWrite,
                             kDepthTestOnly, kDepthAlways, kDepthAlways, kDepthNone}));
  // The materials: 0 opaque, 1 to 3 blended by the source alpha (the 2-D layers and text);
  // every pixel passes the alpha test.
  std::vector<u32> materials;
  for (u32 m = 0; m < 4; ++m)
    for (u32 w : {m == 0 ? 0u : 1u, 0u, 2u, 3u, 1u}) materials.push_back(w);
  PLANT_BYTES(g_GfxMaterialTable, bytes_of(materials));
  PLANT(k_GfxUnit, 1.0f);
  PLANT(k_GfxLightLevel, 0.5f);
  PLANT(k_GfxFogNear, 100.0f);
  PLANT(k_GfxFogFar, 1000.0f);
  PLANT(k_GfxClearAlpha, 1.0f);
  PLANT(k_GfxBaseAlpha, 1.0f);

  // The view: the light colour switch, the defaults and the distances of each view kind.
  PLANT_BYTES(g_LightColorCases,
              bytes_of<u32>({0x089f05a4, 0x089f0514, 0x089f052c, 0x089f055c, 0x089f0544, 0x089f05a4, 0x089f0584}));
  PLANT(k_LightDimScaleA, 0.5f);
  PLANT(k_LightDimScaleB, 0.25f);
  PLANT(k_ViewUnit, 1.0f);
  PLANT(k_ViewDefaultFovy, 1.0f);
  PLANT(k_ViewDefaultAspect, 480.0f / 272.0f);
  PLANT(k_ViewDefaultFar, 10000.0f);
  PLANT(k_ViewDefaultFarLayer, 5000.0f);
  PLANT(k_ViewFacingW, 1.0f);
  PLANT(k_ViewDefaultNear, 1.0f);
  PLANT(k_ViewBiasNear, 2.0f);
  PLANT(k_ViewFarLimit, 20000.0f);
  PLANT_BYTES(g_ViewKindDistances, bytes_of<f32>({1, 1000, 5, 100, 2, 50, 1, 3000, 10, 410}));

  // The archive loader's names and the fragments that make a resource a model or a texture.
  PLANT_TEXT(k_CDI_ArchivePath, "disc0:/PSP_GAME/USRDIR/REGFILE.CDI");
  PLANT_TEXT(k_CDI_SemaName, "CdiReadSema");
  PLANT_TEXT(k_CDI_PathPrefix, "disc0:/");
  PLANT_TEXT(k_CDI_RawPathFormat, "disc0:/sce_lbn0x%x_size0x%x");
  PLANT_TEXT(k_CDI_ZlibVersion, "1.1.3");
  PLANT_TEXT(k_CDI_IndexRequestName, "CDI_INDEX");
  PLANT_TEXT(k_CDI_LoaderThreadName, "CdiLoader");
  const char* fragments[] = {"_M", ".mdz", "_T", ".tim", "_MX"};
  for (u32 i = 0; i < 5; ++i)
    plant_string("k_CDI_KindFragment" + std::to_string(i), k_CDI_KindFragment0.addr() + 8 * i, fragments[i]);

  // The archive: one small region, which the boot's index load lists.
  regions.push_back({"BOOT", fixture_cdi_records({fixture_cdi_plain("BOOTDATA", 1, std::vector<u8>(64, 0x5A))})});

  // The configuration's system-language switch: one case block per game language, the system
  // languages past the seventh sharing the last block.
  std::vector<u32> language_cases;
  for (u32 i = 0; i < 10; ++i) language_cases.push_back(0x0880d100 + 0x10 * std::min(i, 7u));
  PLANT_BYTES(g_ConfigLanguageTable, bytes_of(language_cases));

  // The boot load's files. Each language pack holds the font sheet (also the loading text's
  // texture 70), the names of the font textures (86), the seven glyph tables, the label
  // tables whose label 0 is the loading text (and the results' labels), the glyph request and the four language
  // textures.
  std::vector<std::vector<u8>> language;
  language.push_back(fixture_cdi_plain("FONT_T", kLoadTextTexture, texture_block(64, 32, 15)));
  language.push_back(fixture_cdi_plain("FONTNAMES", kFontNamesResource, string_table({"FONT_T", "FONT_T"}, 16)));
  for (s32 d = 0; d < 7; ++d)
    language.push_back(fixture_cdi_plain("GLYPHS" + std::to_string(d), static_cast<s16>(87 + d), glyph_table()));
  std::vector<std::string> labels = {kLoadingText};
  results_labels(labels);
  for (s32 l = 0; l < kLanguages; ++l)
    language.push_back(fixture_cdi_plain("LABELS" + std::to_string(l), static_cast<s16>(60 + l),
                                         string_table(labels, kMmesLabelBytes)));
  language.push_back(fixture_cdi_plain(kBootGlyphRequestName, 96, glyph_request()));
  for (s32 t = 0; t < kBootTextures; ++t)
    language.push_back(fixture_cdi_plain(kBootTextureNames[t], static_cast<s16>(100 + t), texture_block(8, 8, 1)));
  for (const char* name : kBootLangPackNames) regions.push_back({name, fixture_cdi_records(language)});
  // The boot packs: the first one long enough to load over some 100 vblanks at the disc's rate,
  // so that the loading text blinks (shown, hidden, shown again).
  regions.push_back(
      {kBootPackNames[0], fixture_cdi_records({fixture_cdi_plain("FILLER", 110, std::vector<u8>(2400000, 0))})});
  for (s32 p = 1; p < kBootPacks; ++p)
    regions.push_back(
        {kBootPackNames[p], fixture_cdi_records({fixture_cdi_plain("BOOTPACK" + std::to_string(p),
                                                                   static_cast<s16>(110 + p), {1, 2, 3, 4})})});
  // Screen 4's group: the front end's language pack and the title music.
  for (const char* l : kFrontEndLanguageNames)
    regions.push_back({std::string("FE_") + l, fixture_cdi_records({fixture_cdi_plain("FEPACK", 120, {1, 2, 3, 4})})});
  regions.push_back({kBgmMusicFiles[0], fixture_cdi_records({fixture_cdi_plain("BGMTITLE", 121, {1, 2, 3, 4})})});
  // The sound library's configuration and constants, and the sound banks in the boot's sound
  // pack.
  plant_sound(*this);
  // The front end from its first screen to the sortie.
  plant_front(*this);
  // The results end: the mission replay and the results screens.
  plant_results(*this);
}

bool SyntheticGame::write_fonts(const std::string& dir) {
  // Each font: every requested glyph a 6 x 10 block of full ink, its top 20 pixels above the
  // baseline of a 20-pixel ascender.
  PgfFontSpec s;
  s.first_code = 0x20;
  s.max_glyph_w = s.max_glyph_h = 20 * 64;
  s.max_ascender = 20 * 64;
  s.max_glyph_w_px = s.max_glyph_h_px = 20;
  for (u16 code : kRequestedGlyphs) {
    PgfGlyphSpec gl;
    gl.code = code;
    gl.width = 6;
    gl.height = 10;
    gl.top = 20;
    gl.pixels.assign(60, 15);
    gl.dimension = {false, 0, 6 * 64, 10 * 64};
    gl.advance = {false, 0, 7 * 64, 0};
    s.glyphs.push_back(gl);
  }
  const std::vector<u8> bytes = pgf_write(s).bytes;
  for (const char* name : {"/ltn0.pgf", "/jpn0.pgf"}) {
    std::FILE* f = std::fopen((dir + name).c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) return false;
  }
  return true;
}
#undef PLANT
#undef PLANT_TEXT
#undef PLANT_BYTES

void SyntheticGame::plant(const std::string& name, u32 addr, std::vector<u8> bytes) {
  for (PlantedData& p : planted_) {
    if (p.name != name) continue;
    p = {name, addr, std::move(bytes)};
    return;
  }
  planted_.push_back({name, addr, std::move(bytes)});
}

void SyntheticGame::plant_string(const std::string& name, u32 addr, const std::string& text) {
  std::vector<u8> b(text.begin(), text.end());
  b.push_back(0);
  plant(name, addr, std::move(b));
}

std::vector<u8> SyntheticGame::executable() const {
  std::vector<PlantedData> by_addr = planted_;
  std::sort(by_addr.begin(), by_addr.end(), [](const PlantedData& a, const PlantedData& b) { return a.addr < b.addr; });
  FixtureExe exe;
  for (const PlantedData& p : by_addr) {
    const u32 offset = p.addr - kBootLoadAddress;
    if (exe.segments.empty() || offset > exe.segments.back().vaddr + exe.segments.back().data.size() + kSegmentGap) {
      exe.segments.push_back({1, offset, 0, {}});
    }
    FixtureSegment& s = exe.segments.back();
    const size_t at = offset - s.vaddr;
    if (s.data.size() < at + p.bytes.size()) s.data.resize(at + p.bytes.size(), 0);
    std::copy(p.bytes.begin(), p.bytes.end(), s.data.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return fixture_build_exe(exe);
}

std::vector<u8> SyntheticGame::archive() const {
  std::vector<FixtureCdiRegion> r = regions;
  return fixture_cdi_archive(r);
}

bool SyntheticGame::write_iso(const std::string& path) const {
  return fixture_write_iso(
      path, {{"PSP_GAME/SYSDIR/BOOT.BIN;1", executable()},
             {"PSP_GAME/PARAM.SFO", fixture_param_sfo(kBootDiscId)},
             {"PSP_GAME/USRDIR/REGFILE.CDI;1", archive(), u64(kBootArchiveSize), u32(kBootArchiveOffset / 2048)}});
}

std::string SyntheticGame::digest_hex() const {
  const std::vector<u8> exe = executable();
  u8 digest[kSha256Size];
  sha256(exe.data(), exe.size(), digest);
  static const char* k_hex = "0123456789abcdef";
  std::string hex;
  for (u8 b : digest) {
    hex += k_hex[b >> 4];
    hex += k_hex[b & 15];
  }
  return hex;
}

void SyntheticGame::plant_into(GuestMachine& m) const {
  for (const PlantedData& p : planted_) m.poke_bytes(p.addr, p.bytes.data(), p.bytes.size());
}

std::vector<std::pair<u64, u32>> watched_values(const std::string& log, u32 addr) {
  char pattern[96];
  std::snprintf(pattern, sizeof pattern, "\\[watch\\] frame ([0-9]+)  %08x = ([0-9a-f]{8})", addr);
  std::vector<std::pair<u64, u32>> values;
  const std::regex re(pattern);
  for (std::sregex_iterator it(log.begin(), log.end(), re), end; it != end; ++it)
    values.push_back({std::stoull((*it)[1]), static_cast<u32>(std::stoul((*it)[2], nullptr, 16))});
  return values;
}
