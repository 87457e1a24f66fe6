// The effect library through the table: the reader's look-ups by index and name, the library
// found by its resource id, the one-time preparation of an entry, and the level-of-detail links
// a region load makes among its models and textures.
#include <string>
#include <vector>

#include "game/engine/objects/effect_library.h"
#include "game/gfx/frame/gfx_core.h"
#include "tests/game/engine/resources_fixture.h"

namespace {

constexpr u32 kLibrary = 0x09200000;

// A layer as a test writes it; the rest of its 128 bytes are zero.
struct Layer {
  s16 texture = 0;
  u8 material = 0;
  f32 roll[2] = {0, 0};  // start, end
  f32 colour[3] = {1, 1, 1};
  f32 sizes[4] = {1, 1, 1, 1};  // start x, y, end x, y
  f32 spread = 0, drop = 0;
  f32 fade_in = 0, clock = 1;
};

class EffectLib : public Resources {
 protected:
  void SetUp() override {
    init_registry();
    m.plant(k_EffectRollOffset, 180.0f);
    m.plant(k_EffectRollScale, 0.5f);
    m.plant(k_EffectColourScale, 2.0f);
    m.plant(k_EffectClockScale, 3.0f);
    m.plant(k_EffectDefaultFadeIn, 0.25f);
    m.poke_str(k_EffectDefaultTexture.addr(), "DEF");
    m.poke_str(k_EffectTextureFragment.addr(), "_lo");
    m.poke_str(k_EffectTextureReplacement.addr(), "_hi");
  }

  // An entry at addr: its texture names, then its layers. The address past it.
  u32 write_entry(u32 addr, const std::vector<std::string>& names, const std::vector<Layer>& layers) {
    m.poke<s16>(addr + 4, static_cast<s16>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) m.poke_str(addr + 16 + 16 * static_cast<u32>(i), names[i]);
    const u32 table = addr + 16 + 16 * static_cast<u32>(names.size());
    m.poke<u8>(table, static_cast<u8>(layers.size()));
    for (size_t i = 0; i < layers.size(); ++i) {
      const u32 l = table + 16 + 128 * static_cast<u32>(i);
      const Layer& v = layers[i];
      m.poke<f32>(l + 12, v.spread);
      m.poke<f32>(l + 28, v.drop);
      for (u32 k = 0; k < 3; ++k) m.poke<f32>(l + 32 + 4 * k, v.colour[k]);
      m.poke<f32>(l + 48, v.sizes[0]);
      m.poke<f32>(l + 52, v.sizes[1]);
      m.poke<f32>(l + 56, v.roll[0]);
      m.poke<f32>(l + 64, v.sizes[2]);
      m.poke<f32>(l + 68, v.sizes[3]);
      m.poke<f32>(l + 72, v.roll[1]);
      m.poke<f32>(l + 96, v.fade_in);
      m.poke<f32>(l + 112, v.clock);
      m.poke<s16>(l + 116, v.texture);
      m.poke<u8>(l + 120, v.material);
    }
    return table + 16 + 128 * static_cast<u32>(layers.size());
  }
  EffectLayerP layer(EffectEntryP e, s32 i) {
    const u32 table = e.addr() + 16 + 16 * static_cast<u32>(e->texture_count);
    return EffectLayerP(table + 16 + 128 * static_cast<u32>(i));
  }

  // A library of three single-layer effects.
  void write_library() {
    m.poke<u32>(kLibrary, kEffectLibMagic);
    m.poke<u16>(kLibrary + 8, 3);
    const char* names[] = {"SMOKE", "Flash", "TRAIL"};
    u32 at = kLibrary + 16 + 16 * 3;
    for (u32 i = 0; i < 3; ++i) {
      m.poke<u32>(kLibrary + 16 + 16 * i, at - kLibrary);
      m.poke_str(kLibrary + 16 + 16 * i + 5, names[i]);
      at = write_entry(at, {}, {Layer{}});
    }
  }
  EffectLibReaderP reader() {
    const EffectLibReaderP r(kResScratch + 0x8000);
    Res_EffectLibInit(g(), r, kLibrary);
    return r;
  }
};

TEST_F(EffectLib, EntriesByIndexAndByName) {
  write_library();
  const EffectLibReaderP r = reader();
  EXPECT_EQ(r->base.addr(), kLibrary);
  EXPECT_EQ(r->records.addr(), kLibrary + 16);
  EXPECT_EQ(Res_EffectLibIsOpen(g(), r), 1);
  for (s32 i = 0; i < 3; ++i)
    EXPECT_EQ(Res_EffectLibGetEntry(g(), r, i).addr(), kLibrary + m.peek<u32>(kLibrary + 16 + 16 * i));
  EXPECT_FALSE(Res_EffectLibGetEntry(g(), r, 3));
  EXPECT_FALSE(Res_EffectLibGetEntry(g(), r, -1));
  EXPECT_EQ(Res_EffectLibFindByName(g(), r, str("flash")), 1);
  EXPECT_EQ(Res_EffectLibFindByName(g(), r, str("TRAIL")), 2);
  EXPECT_EQ(Res_EffectLibFindByName(g(), r, str("SMOK")), -1);
  EXPECT_EQ(Res_EffectLibFindByName(g(), r, str("SMOKES")), -1);
  Res_EffectLibRelease(g(), r);

  // By resource id 4 in the registry.
  EXPECT_EQ(Res_GetEffectLibrary(g(), str("TRAIL")), -1);  // no library yet
  add("EFFECTS", 16);
  entry(32)->data = kLibrary;
  map_id(kEffectLibraryId, 32);
  EXPECT_EQ(Res_GetEffectLibrary(g(), str("trail")), 2);
  EXPECT_EQ(Res_GetEffectLibrary(g(), str("SPARK")), -1);

  // A resource without the magic stands for one effect.
  m.poke<u32>(kLibrary, 0x12345678);
  EXPECT_EQ(Res_EffectLibIsOpen(g(), r), 0);
  EXPECT_EQ(Res_EffectLibGetEntry(g(), r, 7).addr(), kLibrary);
  EXPECT_EQ(Res_EffectLibFindByName(g(), r, str("SMOKE")), -1);
}

TEST_F(EffectLib, PreparationRunsOnce) {
  add("TEX_A", 16);
  entry(32)->data = 45;  // a texture slot, as the registration callback leaves it
  add("SKY_hi", 16);
  entry(33)->data = 46;
  add("DEF", 16);
  entry(34)->data = 47;
  std::vector<Layer> layers(5);
  for (u8 i = 0; i < 5; ++i) layers[i].material = i;
  layers[0].texture = 0;
  layers[0].colour[0] = 0.5f;
  layers[0].sizes[2] = 4.0f;  // the largest size
  layers[0].spread = 1.0f;
  layers[0].drop = 0.5f;
  layers[1].texture = 1;  // its name's fragment is replaced first
  layers[1].roll[0] = 30.0f;
  layers[1].roll[1] = -30.0f;
  layers[1].fade_in = 0.75f;
  layers[1].clock = 2.0f;
  layers[2].texture = 3;  // outside the names: the default name
  layers[3].texture = -1;
  layers[4].texture = 2;  // a name that is not registered: untextured
  const EffectEntryP e(kLibrary);
  write_entry(kLibrary, {"TEX_A", "SKY_lo", "MISSING"}, layers);
  Res_PrepareEffect(g(), e);
  EXPECT_EQ(e->prepared, 1);

  const s16 textures[] = {45, 46, 47, 47, kEffectNoTexture};
  const u8 materials[] = {0, 2, 3, 4, 4};
  for (s32 i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(layer(e, i)->texture, textures[i]);
    EXPECT_EQ(layer(e, i)->material, materials[i]);
  }
  EXPECT_EQ(m.peek_str(kLibrary + 16 + 16), "SKY_hi");  // the library's own name is rewritten
  // Roll: 0 and negative values are offset by k0, positive ones subtracted from it.
  EXPECT_EQ(layer(e, 0)->start_roll, 180.0f * 0.5f);
  EXPECT_EQ(layer(e, 1)->start_roll, (180.0f - 30.0f) * 0.5f);
  EXPECT_EQ(layer(e, 1)->end_roll, (-30.0f + 180.0f) * 0.5f);
  EXPECT_EQ(layer(e, 0)->colour[0], 1.0f);
  EXPECT_EQ(layer(e, 0)->colour[2], 2.0f);
  EXPECT_EQ(layer(e, 1)->clock_rate, 6.0f);
  EXPECT_EQ(layer(e, 0)->fade_in_rate, 0.25f);
  EXPECT_EQ(layer(e, 1)->fade_in_rate, 0.75f);
  // The largest size with spread and drop, scaled: (4 + 1 + 0.5) x 2.
  EXPECT_EQ(e->bounding_size, 11.0f);

  // A second preparation changes nothing.
  std::vector<u8> before(16 + 48 + 16 + 128 * 5);
  guest_read(m.ram, kLibrary, before.data(), before.size());
  Res_PrepareEffect(g(), e);
  std::vector<u8> after(before.size());
  guest_read(m.ram, kLibrary, after.data(), after.size());
  EXPECT_EQ(after, before);

  // An entry without names takes the default name for every layer.
  const EffectEntryP bare(kLibrary + 0x1000);
  write_entry(bare.addr(), {}, {Layer{}, Layer{.texture = 3}});
  Res_PrepareEffect(g(), bare);
  EXPECT_EQ(layer(bare, 0)->texture, 47);
  EXPECT_EQ(layer(bare, 1)->texture, 47);
}

TEST_F(EffectLib, AReplacementStaysInsideItsNameSlot) {
  m.poke_str(k_EffectTextureReplacement.addr(), "_XYZW");
  const EffectEntryP e(kLibrary);
  write_entry(kLibrary, {"ABCDEFGHIJKL_lo", "NEXT"}, {Layer{}});
  Res_PrepareEffect(g(), e);
  EXPECT_EQ(m.peek_str(kLibrary + 16), "ABCDEFGHIJKL_XY");
  EXPECT_EQ(m.peek_str(kLibrary + 16 + 16), "NEXT");
}

// The layer and name counts are data: an entry of the registered library is prepared only as
// far as the library's bytes go.
TEST_F(EffectLib, PreparationStaysInsideTheLibrary) {
  m.poke<u32>(kLibrary, kEffectLibMagic);
  m.poke<u16>(kLibrary + 8, 3);
  const u32 first = kLibrary + 16 + 16 * 3;
  const u32 second = write_entry(first, {}, {Layer{}, Layer{}});
  // Claims five layers, of which the library holds two whole ones and a part of a third.
  const u32 end = write_entry(second, {}, {Layer{}, Layer{}}) + 64;
  m.poke<u8>(second + 16, 5);
  const u32 size = end - kLibrary;
  add("EFFECTS", size);
  entry(32)->data = kLibrary;
  map_id(kEffectLibraryId, 32);
  std::vector<u8> past(0x2000, 0x5A);
  m.poke_bytes(end, past.data(), past.size());

  // Whole entries are prepared as they are.
  EXPECT_EQ(effect_entry_layers(g(), EffectEntryP(first)), 2);
  Res_PrepareEffect(g(), EffectEntryP(first));
  EXPECT_EQ(layer(EffectEntryP(first), 1)->clock_rate, 3.0f);

  const EffectEntryP over(second);
  EXPECT_EQ(effect_entry_layers(g(), over), 2);
  Res_PrepareEffect(g(), over);
  EXPECT_EQ(over->prepared, 1);
  EXPECT_EQ(m.peek<u8>(second + 16), 2);  // the count the effect objects walk
  EXPECT_EQ(layer(over, 1)->clock_rate, 3.0f);
  EXPECT_EQ(m.peek<f32>(end - 64 + 56), 0.0f);  // the cut third layer is left alone
  std::vector<u8> after(past.size());
  guest_read(m.ram, end, after.data(), after.size());
  EXPECT_EQ(after, past);

  // A name count that puts the layer table past the end, or before the entry, and an entry
  // outside the library: nothing of them is written.
  for (s16 names : {s16{0x4000}, s16{-2}}) {
    const EffectEntryP e(first);
    e->prepared = 0;
    e->texture_count = names;
    EXPECT_EQ(effect_entry_layers(g(), e), -1) << names;
    Res_PrepareEffect(g(), e);
    EXPECT_EQ(e->prepared, 0) << names;
  }
  const EffectEntryP outside(end + 0x100);
  EXPECT_EQ(effect_entry_layers(g(), outside), -1);
  Res_PrepareEffect(g(), outside);
  guest_read(m.ram, end, after.data(), after.size());
  EXPECT_EQ(after, past);
}

class LodLinks : public EffectLib {
 protected:
  void SetUp() override {
    EffectLib::SetUp();
    const char* keys[] = {"ms", "fe", "hg", "tt", "s0", "EV", "LOD"};
    for (u32 i = 0; i < 7; ++i) m.poke_str(k_LodRegionKey0.addr() + 4 * i, keys[i]);
    m.poke_str(k_LodModelMarker.addr(), "_M");
    m.poke_str(k_LodTextureMarker.addr(), "_T");
  }
  u32 model(u32 slot) { return gfx_model_record(g_Gfx.ptr(), slot).addr(); }
  u32 texture(u32 slot) { return gfx_texture_record(g_Gfx.ptr(), slot).addr(); }
  void add_slot(const std::string& name, u32 slot) {
    const s32 i = add(name, 8);
    entry(i)->data = slot;
  }
  std::vector<u8> gfx() {
    std::vector<u8> v(sizeof(GfxState));
    guest_read(m.ram, g_Gfx.addr, v.data(), v.size());
    return v;
  }
};

TEST_F(LodLinks, EachLevelLinksToTheNextLoadedWithIt) {
  // Region "ms01": both "ms" and "s0" occur in its key "ms0"; the later one, "s0", is the pattern.
  add_slot("ms0AB0_M", 10);   // 32
  add_slot("MS0AB1_M", 11);   // 33: the next level, in another letter case
  add_slot("ms0TX0_T", 20);   // 34
  add_slot("ms0TX1_T", 21);   // 35
  add_slot("msxCD0_M", 30);   // 36: "ms" but not "s0"
  add_slot("msxCD1_M", 31);   // 37
  add_slot("ms0BG0_M", 600);  // 38: a slot past the table
  add_slot("ms0BG1_M", 601);  // 39
  std::vector<u8> expected = gfx();
  const auto set = [&](u32 addr, u32 v) {
    for (u32 i = 0; i < 4; ++i) expected[addr - g_Gfx.addr + i] = static_cast<u8>(v >> (8 * i));
  };
  set(model(10) + 104, model(11));
  set(texture(20) + 4, texture(21));
  Res_ScanLoadedEntries(g(), str("ms01"), 32, 40);
  EXPECT_EQ(gfx(), expected);

  // A level loaded later with another region is not linked to.
  add_slot("ms0AB2_M", 12);  // 40
  Res_ScanLoadedEntries(g(), str("ms02"), 40, 41);
  EXPECT_EQ(gfx(), expected);

  // The sixth key selects its own pattern; keys that match nothing link nothing.
  add_slot("LODxy0_M", 50);  // 41
  add_slot("LODxy1_M", 51);  // 42
  Res_ScanLoadedEntries(g(), str("zz9"), 41, 43);
  EXPECT_EQ(gfx(), expected);
  Res_ScanLoadedEntries(g(), str("EV1"), 41, 43);
  set(model(50) + 104, model(51));
  EXPECT_EQ(gfx(), expected);
}

}  // namespace
