#include "tests/support/synthetic_game.h"

#include <algorithm>
#include <cstdio>
#include <regex>

#include "game/engine/objects/message_router.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/frame_driver.h"
#include "game/flow/game_boot.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/gfx/view/view.h"
#include "runtime/core/boot.h"
#include "runtime/core/sha256.h"
#include "tests/support/test_machine.h"
#include "tools/fixtures/exe_writer.h"
#include "tools/fixtures/iso_writer.h"
#include "tools/fixtures/param_sfo.h"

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
  PLANT_BYTES(g_GfxDepthModeCases,
              bytes_of<u32>({kDepthNone, kDepthTestWrite, kDepthAlways, kDepthTestOnly, kDepthNone, kDepthTestWrite,
                             kDepthTestOnly, kDepthTestWrite, kDepthAlways, kDepthNone}));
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
