// Sprite-pack views and sprite text: binding and lookups, plain parts (one, all, anchored,
// scaled), the shine, entries of more parts than a frame block holds, animated parts and their
// keys, MMES labels and localized rows by language.
#include "game/engine/config/config.h"
#include "game/engine/resources/res_registry.h"
#include "game/hud/hud.h"
#include "game/menu/text/sprite_text.h"
#include "game/mission/mission.h"
#include "game/world/world_helpers.h"
#include "runtime/core/game_notes.h"
#include "tests/game/menu/menu_fixture.h"

namespace {

constexpr u32 kPack = 0x09300000;
constexpr u32 kView = 0x09310000;

// A pack of two texture names and three entries: entry 0 five parts (part k from x 10k + 3,
// y 2k to x 10k + 9, y 2k + 5; u = 100 + k), entry 1 one part with keys at 0, 10 and 20,
// entry 2 one part and no keys.
class Sprites : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    m.poke<u32>(kPack, 3);
    m.poke<u8>(kPack + 4, 2);
    const u32 dir = kPack + 8 + 24;
    const u32 data0 = 0x100, data1 = data0 + 5 * 68, data2 = data1 + 68 + 3 * 92;
    const u32 entries[3][3] = {{data0, 5, 0}, {data1, 1, 3}, {data2, 1, 0}};
    for (u32 e = 0; e < 3; ++e)
      for (u32 k = 0; k < 3; ++k) m.poke<u32>(dir + 16 * e + 4 * k, entries[e][k]);
    for (u32 k = 0; k < 5; ++k)
      part(kPack + data0 + 68 * k, 10.0f * k + 3, 2.0f * k, 10.0f * k + 9, 2.0f * k + 5, 100 + k);
    part(kPack + data1, 0, 0, 16, 8, 0);
    for (u32 c = 0; c < 4; ++c)
      m.poke<u32>(kPack + data1 + 16 * c + 12, 0xFF80FF40);  // red 0x40, green 0xFF, alpha 0x80, blue 0xFF
    for (u32 k = 0; k < 3; ++k) {
      const u32 key = kPack + data1 + 68 + 92 * k;
      m.poke<s32>(key, static_cast<s32>(10 * k));
      for (u32 b = 0; b < 16; ++b) m.poke<u8>(key + 32 + b, static_cast<u8>(255 - 50 * k));
    }
    ResTable_Init(g(), view());
    ResTable_Bind(g(), view(), kPack);
  }
  // A part with corners (x0, y0) (x2, y0) (x2, y2) (x0, y2).
  void part(u32 at, f32 x0, f32 y0, f32 x2, f32 y2, s16 u) {
    const f32 xs[4] = {x0, x2, x2, x0}, ys[4] = {y0, y0, y2, y2};
    for (u32 c = 0; c < 4; ++c) {
      m.poke<f32>(at + 16 * c, xs[c]);
      m.poke<f32>(at + 16 * c + 4, ys[c]);
      m.poke<s16>(at + 16 * c + 8, static_cast<s16>(u + (c == 1 || c == 2 ? 6 : 0)));
      m.poke<s16>(at + 16 * c + 10, static_cast<s16>(c >= 2 ? 5 : 0));
    }
  }
  ResPackViewP view() const { return ResPackViewP(kView); }
  u32 key(u32 k) const { return kPack + 0x100 + 5 * 68 + 68 + 92 * k; }
};

TEST_F(Sprites, AViewBindsAPackAndFindsEntriesAndParts) {
  EXPECT_EQ(view()->entryCount, 3);
  EXPECT_EQ(view()->directory, kPack + 32);
  EXPECT_EQ(ResPack_FindEntry(g(), view(), 0), 5);
  EXPECT_EQ(ResPack_FindEntry(g(), view(), 3), -1);
  EXPECT_EQ(ResPack_FindEntry(g(), view(), -1), -1);  // a negative entry is absent
  EXPECT_EQ(ResPack_GetRecord(g(), view(), 0, 0), kPack + 0x100);
  EXPECT_EQ(ResPack_GetRecord(g(), view(), 0, 4), kPack + 0x100 + 4 * 68);
  EXPECT_EQ(ResPack_GetRecord(g(), view(), 0, 5), 0u);
  EXPECT_EQ(ResPack_GetRecord(g(), view(), -2, 0), 0u);
  view()->_4 = 7;
  ResTable_Bind(g(), view(), 0);
  EXPECT_EQ(view()->directory, kPack + 32);
  EXPECT_EQ(view()->_4, 0u);
  EXPECT_EQ(ResPack_FindEntry(g(), view(), 0), -1);
  ResTable_Init(g(), view());
  EXPECT_EQ(view()->pack, 0u);
  EXPECT_EQ(view()->directory, kPack + 32);
}

// A registered pack bounds its entries: one whose directory record, parts or keys reach past the
// pack's bytes is absent (the counts and offsets are the pack's own, from a disc or a mod).
TEST_F(Sprites, AnEntryReachingPastItsRegisteredPackIsAbsent) {
  constexpr u32 kHeap = 0x09400000, kName = 0x093F0000;
  constexpr u32 kPackBytes = 0x100 + 5 * 68 + 68 + 3 * 92 + 68;  // ends with entry 2's part
  const CdiRegistryP r = g_CDI_Registry.ptr();
  guest_fill(r, 0, sizeof(CdiRegistry));
  r->heap_base = kHeap;
  r->heap_size = 0x100000;
  r->header = r.at(&CdiRegistry::levels).begin();
  CDI_InitLevelHeader(g(), r, kHeap, kCdiFirstEntry, Ptr<const s32>{});
  m.poke_str(kName, "sprites");
  const u32 pack = CDI_EntryAt(g(), r, CDI_AllocEntry(g(), r, Ptr<const char>(kName), kPackBytes))->data;
  for (u32 i = 0; i < kPackBytes; ++i) m.poke<u8>(pack + i, m.peek<u8>(kPack + i));
  const u32 dir = pack + 8 + 24;
  struct Case {
    const char* what;
    u32 at, value;  // a word of the pack changed
    s32 entry, parts;
  };
  const Case cases[] = {
      {"as stored", dir + 32, 0x100 + 5 * 68 + 68 + 3 * 92, 2, 1},
      {"a part past the end", dir + 32 + 4, 2, 2, -1},
      {"parts from past the end", dir + 32, kPackBytes, 2, -1},
      {"a part count that wraps", dir + 4, 0x80000000u, 0, -1},
      {"a key past the end", dir + 32 + 8, 1, 2, -1},
      {"keys past the end", dir + 16 + 8, 0x7FFFFFFF, 1, -1},
      {"a directory past the end", pack, 1000, 999, -1},
  };
  game_notes_reset();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const u32 kept = m.peek<u32>(c.at);
    m.poke<u32>(c.at, c.value);
    ResTable_Init(g(), view());
    ResTable_Bind(g(), view(), pack);
    EXPECT_EQ(ResPack_FindEntry(g(), view(), c.entry), c.parts);
    if (c.parts < 0) { EXPECT_EQ(ResPack_GetRecord(g(), view(), c.entry, 0), 0u); }
    EXPECT_EQ(ResPack_FindEntry(g(), view(), 0), c.entry == 0 ? -1 : 5);
    m.poke<u32>(c.at, kept);
  }
  EXPECT_GT(game_note_count("ResPack_FindEntry outside its pack"), 0u);
}

TEST_F(Sprites, PlainPartsAreRectanglesFromCornersZeroAndTwo) {
  struct Case {
    s32 part;
    f32 scale;
    u8 anchored;
    std::vector<std::array<s16, 4>> quads;  // x0, y0, x1, y1 of each part drawn
  };
  const Case cases[] = {
      {3, 1.0f, 0, {{233, 106, 239, 111}}},
      {3, 1.0f, 1, {{200, 100, 206, 105}}},
      {0, 0.5f, 0, {{201, 100, 204, 102}}},  // trunc(1.5) = 1 .. trunc(4.5) = 4
      {0, 0.5f, 1, {{200, 100, 203, 102}}},
      {-1,
       1.0f,
       0,
       {{203, 100, 209, 105}, {213, 102, 219, 107}, {223, 104, 229, 109}, {233, 106, 239, 111}, {243, 108, 249, 113}}},
  };
  for (const Case& c : cases) {
    const u32 from = mark();
    Text_SpriteDraw(g(), view(), 0, 200, 100, c.part, c.scale, c.anchored);
    const auto blocks = blocks_from(from);
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].prims, std::vector<u32>(c.quads.size(), kPrimSprites2));
    for (size_t i = 0; i < c.quads.size(); ++i) {
      const auto a = sprite_vertex(blocks[0].vertices, 2 * static_cast<s32>(i));
      const auto b = sprite_vertex(blocks[0].vertices, 2 * static_cast<s32>(i) + 1);
      EXPECT_EQ((std::array<s16, 4>{a[2], a[3], b[2], b[3]}), c.quads[i]) << "part " << c.part << " #" << i;
    }
  }
  const u32 from = mark();
  Text_SpriteDraw(g(), view(), 0, 0, 0, 3, 1.0f, 0);
  const auto blocks = blocks_from(from);
  EXPECT_EQ(sprite_vertex(blocks[0].vertices, 0)[0], 103);  // u of corner 0
  EXPECT_EQ(sprite_vertex(blocks[0].vertices, 1)[0], 109);  // u of corner 2
  EXPECT_EQ(sprite_vertex(blocks[0].vertices, 1)[1], 5);

  const u32 none = mark();
  Text_SpriteDraw(g(), view(), 7, 0, 0, -1, 1.0f, 0);
  Text_SpriteDrawEx(g(), view(), 7, 0, 0, 0.0f);
  SpriteAnim_Draw(g(), view(), 0, 7);
  EXPECT_EQ(mark(), none);
}

TEST_F(Sprites, TheShineSplitsEachPartInTwoFans) {
  const u32 from = mark();
  Text_SpriteDrawEx(g(), view(), 0, 0x11223344, 0x11223344, 1.3f);
  const auto blocks = blocks_from(from);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].prims, std::vector<u32>(10, kPrimFan4));
  for (s32 k = 0; k < 40; ++k) EXPECT_EQ(colour_vertex(blocks[0].vertices, k).colour, 0x11223344u) << k;
  // Part 0 from x 3 to 9, split at S = 1: the split points lie on the right corners.
  const auto v = [&](s32 k) { return colour_vertex(blocks[0].vertices, k); };
  EXPECT_EQ(v(0).x, 3);
  EXPECT_EQ(v(1).x, 9);
  EXPECT_EQ(v(1).u, 106);
  EXPECT_EQ(v(3).y, 5);
  EXPECT_EQ(v(5).x, 9);
}

// An entry's part count is its pack's own (a mod's file can claim thousands): a block for more
// parts than the largest frame block fits no list and goes to the overflow scratch. Both drawers
// hold such an entry to what the scratch holds, so that nothing after the scratch (the data that
// follows it) or after the list is written; one line tells of each cut, and drawing goes on.
TEST_F(Sprites, AnEntryOfMorePartsThanAFrameBlockHoldsWritesNothingPastTheScratch) {
  constexpr u32 kBig = 0x09600000, kBigView = 0x09320000;
  constexpr u32 kParts = 14000;  // at 20 bytes a part past the scratch, at the shine's 128 far past it
  m.poke<u32>(kBig, 1);
  m.poke<u8>(kBig + 4, 0);
  const u32 record[3] = {0x100, kParts, 0};
  for (u32 k = 0; k < 3; ++k) m.poke<u32>(kBig + kResPackNamesOffset + 4 * k, record[k]);
  for (u32 k = 0; k < kParts; ++k) part(kBig + 0x100 + kResPackPartBytes * k, 3, 2, 9, 7, 100);
  const ResPackViewP big(kBigView);
  ResTable_Init(g(), big);
  ResTable_Bind(g(), big, kBig);
  ASSERT_EQ(ResPack_FindEntry(g(), big, 0), static_cast<s32>(kParts));

  // The bytes after the scratch as far as the shine's whole block would reach, and the next half.
  const u32 past_scratch = g_GeListScratch.addr + kGeListScratchBytes, past_list = list()->start + list()->size;
  const size_t reach = 128 * kParts - kGeListScratchBytes;
  const auto scratch_before = m.peek_bytes(past_scratch, reach), list_before = m.peek_bytes(past_list, 0x20000);
  const auto changed = [&](u32 at, const std::vector<u8>& before) {
    const auto now = m.peek_bytes(at, before.size());
    for (size_t i = 0; i < now.size(); ++i)
      if (now[i] != before[i]) return static_cast<s64>(i);
    return s64{-1};
  };
  game_notes_reset();
  const std::string log = capture_stdout([&] {
    Text_SpriteDraw(g(), big, 0, 200, 100, -1, 1.0f, 0);
    Text_SpriteDrawEx(g(), big, 0, 0x11223344, 0x55667788, 0.5f);
  });
  EXPECT_EQ(changed(past_scratch, scratch_before), -1);
  EXPECT_EQ(changed(past_list, list_before), -1);
  EXPECT_EQ(game_note_count("Text_SpriteDraw: a sprite entry's parts"), 1u);
  EXPECT_EQ(game_note_count("Text_SpriteDrawEx: a sprite entry's parts"), 1u);
  EXPECT_NE(log.find("[game] Text_SpriteDraw: a sprite entry's parts: 14000 items"), std::string::npos) << log;

  // A small entry after them is drawn from the list as before.
  const u32 from = mark();
  Text_SpriteDraw(g(), view(), 0, 200, 100, 3, 1.0f, 0);
  const auto blocks = blocks_from(from);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_GT(blocks[0].vertices, from);
  EXPECT_LT(blocks[0].vertices, past_list);
  EXPECT_EQ(sprite_vertex(blocks[0].vertices, 0)[2], 233);
}

TEST_F(Sprites, KeysAreFoundAroundTheTime) {
  GuestFrame f(g());
  const Ptr<u32> k1 = f.alloc<u32>(), k0 = f.alloc<u32>();
  struct Case {
    s32 time;
    u32 key1, key0;
  };
  for (const Case c : {Case{5, 1, 0}, Case{10, 1, 1}, Case{0, 0, 0}, Case{-3, 0, 0}, Case{25, 0, 0}}) {
    SpriteAnim_FindKeys(g(), view(), 1, c.time, k1, k0);
    EXPECT_EQ(*k1, key(c.key1)) << c.time;
    EXPECT_EQ(*k0, key(c.key0)) << c.time;
  }
}

// An entry's key count is the pack's own: the search reads only the keys inside the pack, so a
// count past it never picks a key from what follows the pack (nor walks for ever), and an entry
// whose keys all lie past the pack draws nothing.
TEST_F(Sprites, KeysAreReadOnlyAsFarAsThePackHoldsThem) {
  GuestFrame f(g());
  const Ptr<u32> k1 = f.alloc<u32>(), k0 = f.alloc<u32>();
  const u32 dir = kPack + 8 + 24;
  view()->packEnd = key(3);               // the pack ends after entry 1's three keys
  m.poke<s32>(key(3), 200);               // past it: a key at frame 200
  m.poke<u32>(dir + 16 + 8, 0x7FFFFFFF);  // entry 1 claims two thousand million keys
  game_notes_reset();
  SpriteAnim_FindKeys(g(), view(), 1, 100, k1, k0);
  EXPECT_EQ(*k1, key(0));  // past every key inside the pack: the first, as for any late time
  EXPECT_EQ(*k0, key(0));
  SpriteAnim_FindKeys(g(), view(), 1, 15, k1, k0);
  EXPECT_EQ(*k1, key(2));
  EXPECT_EQ(*k0, key(1));
  EXPECT_EQ(game_note_count("SpriteAnim keys outside their pack"), 2u);  // one line, each search counted

  // Keys that start at the pack's end: none is read and the entry draws nothing.
  view()->packEnd = key(0);
  const u32 before = mark(), counter = view()->drawCounter;
  SpriteAnim_Draw(g(), view(), 5, 1);
  EXPECT_EQ(mark(), before);
  EXPECT_EQ(view()->drawCounter, counter);
}

TEST_F(Sprites, AnimatedPartsTakeKeyColoursAndOptionallyTheTransform) {
  auto& ratio = m.fake(Hud_KeyRatio, [](Game, u32, u32, s32) -> f32 { return 0.5f; });
  m.fake(Hud_Lerp, [](Game, f32 a, f32 b, f32 t) -> f32 { return t * b + (1.0f - t) * a; });
  auto& transform = m.fake(Hud_DrawTransformedSprite, [](Game, u32, MtxP out, u32, u32, s32) {
    Mtx t{};
    t.m[0][0] = t.m[1][1] = t.m[2][2] = t.m[3][3] = 1.0f;
    t.m[3][0] = 50.0f;  // a move right by 50
    *out = t;
  });
  m.fake(Mtx_TransformVec4, [](Game, Vec4P dst, Vec4P v, MtxP mt) {
    const Vec4 p = *v;
    const Mtx& a = *mt;
    *dst = Vec4{p.x * a.m[0][0] + p.w * a.m[3][0], p.y * a.m[1][1] + p.w * a.m[3][1], p.z, p.w};
  });
  const u32 from = mark();
  SpriteAnim_Draw(g(), view(), 5, 1);
  ASSERT_EQ(ratio.count(), 1u);
  EXPECT_EQ(std::get<0>(ratio[0]), key(0));
  EXPECT_EQ(std::get<1>(ratio[0]), key(1));
  EXPECT_EQ(view()->drawCounter, 1u);
  auto blocks = blocks_from(from);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].vtype, kVtypeColour);
  EXPECT_EQ(blocks[0].prims, (std::vector<u32>{0x04050004u}));
  // Keys 255 and 205 at t 0.5 give 230: red 0x40 x 230 / 255 = 57.7, packed at the scale 255.
  const auto v = [&](s32 k) { return colour_vertex(blocks[0].vertices, k); };
  EXPECT_EQ(v(0).colour & 0xFF, 57u);
  EXPECT_NEAR(static_cast<double>((v(0).colour >> 8) & 0xFF), 230.0, 1.0);
  EXPECT_EQ((v(0).colour >> 24) & 0xFF, 115u);
  EXPECT_EQ(v(2).x, 16);
  EXPECT_EQ(m.peek<s16>(blocks[0].vertices + 12), static_cast<s16>(0xFFDC));
  EXPECT_EQ(transform.count(), 0u);

  view()->drawFlags = kPackFlagFixedColours | kPackFlagKeyTransform;
  const u32 again = mark();
  SpriteAnim_Draw(g(), view(), 5, 1);
  blocks = blocks_from(again);
  EXPECT_EQ(colour_vertex(blocks[0].vertices, 0).colour, 0xFFFFFFFFu);
  EXPECT_EQ(colour_vertex(blocks[0].vertices, 2).x, 66);
  EXPECT_EQ(transform.count(), 1u);

  // An entry without keys draws nothing.
  const u32 none = mark();
  SpriteAnim_Draw(g(), view(), 5, 2);
  EXPECT_EQ(mark(), none);
  EXPECT_EQ(view()->drawCounter, 2u);
}

TEST_F(Sprites, LabelsAndLocalizedRowsFollowTheLanguage) {
  s8 language = 0;
  m.fake(Config_Language, [&](Game, ConfigP) -> s8 { return language; });
  m.fake(Res_GetById, [](Game, s32 id) -> u32 { return 0x09380000 + 0x1000 * static_cast<u32>(id - 60); });
  for (s8 l : {s8{0}, s8{3}, s8{6}, s8{7}, s8{-1}}) {
    language = l;
    const s32 table = l >= 0 && l <= 6 ? l : 0;
    EXPECT_EQ(MMES_String(g(), 5), 0x09380000u + 0x1000 * static_cast<u32>(table) + 4 + 160) << int(l);
  }

  constexpr u32 kRows = 0x093A0000;
  m.fake(Res_GetById, [](Game, s32 id) -> u32 { return id == 84 ? kRows : 0; });
  const u32 row = kRows + 4 + 244 * 2;
  m.poke<u8>(row + 224, 3);
  m.poke<u8>(row + 225, 1);
  m.poke<u8>(row + 226, 2);
  m.poke<s8>(row + 227, 4);
  m.poke<s16>(row + 228, 120);
  m.poke<s16>(row + 230, 60);
  m.poke<u32>(row + 240, 0x80FFFFFF);
  auto& drawn = m.fake(Text_DrawString);
  language = 2;
  Text_DrawLocalized(g(), 9, 2, 0);
  Text_DrawLocalizedAt(g(), 9, 2, -20, 5, 0xFF0000FF);
  ASSERT_EQ(drawn.count(), 2u);
  EXPECT_EQ(drawn[0], std::make_tuple(u32{9}, u8{3}, Ptr<const char>(row + 64), s8{4}, s16{120}, s16{60}, u8{1}, u8{2},
                                      u32{0x80FFFFFF}));
  EXPECT_EQ(drawn[1], std::make_tuple(u32{9}, u8{3}, Ptr<const char>(row + 64), s8{4}, s16{100}, s16{65}, u8{1}, u8{2},
                                      u32{0xFF0000FF}));
}

}  // namespace
