// Debug text: the queue of formatted lines and its flush, the scrolling log, bounded counts and
// cut lines, the built-in font drawer's vertices and words, a string longer than a frame block,
// and a string drawn by the software GE with a planted font texture.
#include <algorithm>
#include <cstring>
#include <string>

#include "game/gfx/draw/text.h"
#include "runtime/core/game_notes.h"
#include "runtime/ge/frontend/ge_state.h"
#include "tests/game/gfx/gfx_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kTextSlotMemory = 0x09000000;
constexpr u32 kTextVram = 0x04000000;
constexpr u32 kFontFile = 0x09200000;

class Text : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    m.plant(k_TextQueueOrigin, 4.0f);
    m.plant(k_TextQueueCell, 0.5f);
    m.plant(k_TextQueueStep, 10.0f);
    m.plant(k_TextLogX, 2.0f);
    m.plant(k_TextLogY, 3.0f);
    m.plant(k_TextLogCell, 0.25f);
    m.plant(k_TextLogStep, 12.0f);
    m.plant(k_TextCellFactor, 8.0f);
    m.plant(k_TextColumnFactor, 1.0f);
    m.plant(k_TextGlyphWidth, 8.0f);
    m.plant(k_TextUvBound, 2147483648.0f);
    GeList_InitGlobals(g());
    u32 at = kTextSlotMemory;
    for (s32 slot = 0; slot < kGeSlots; ++slot) at = GeList_SetupSlotBuffers(g(), slot, at, kGeSlotBytes[slot]);
    *g_gfxBufferIndex = 0;
    for (s32 slot = 0; slot < kGeSlots; ++slot) GeList_CopyFrameContext(g(), slot);
    *g_gfxCtxSlot = 0;
  }
  GfxStateP gfx() { return g_Gfx.ptr(); }
  Ptr<const char> str(const std::string& s) {
    const u32 at = data_;
    for (size_t i = 0; i <= s.size(); ++i) m.poke<char>(data_++, i < s.size() ? s[i] : '\0');
    data_ = (data_ + 15) & ~15u;
    return Ptr<const char>(at);
  }
  std::string read(u32 at) const {
    std::string s;
    for (char c; (c = m.peek<char>(at)) != 0; ++at) s += c;
    return s;
  }
  u32 data_ = kScratchData;
};

// The queue and the log, with the drawer faked.
class TextLines : public Text {
 protected:
  struct Line {
    std::string text;
    u32 colour;
    f32 x, y, w, h;
    bool operator==(const Line&) const = default;
  };
  void SetUp() override {
    Text::SetUp();
    m.fake(Draw_TextAscii, [this](Game, GfxStateP, Ptr<const char> text, Vec4CP colour, f32 x, f32 y, f32 w, f32 h) {
      drawn.push_back({read(text.addr()), colour.addr(), x, y, w, h});
    });
  }
  std::string queued(s32 i) const { return read(g_TextQueue[i].addr()); }
  std::string logged(s32 i) const { return read(g_TextLog[i].addr()); }
  std::vector<Line> drawn;
};

TEST_F(TextLines, TheQueueHoldsThirtyTwoLinesUntilItIsFlushed) {
  const Ptr<const char> format = str("line %d %s %.2f"), name = str("x");
  for (s32 i = 0; i < 33; ++i) Gfx_QueueText(g(), gfx(), format, i, name, 2.5);
  EXPECT_EQ(*g_TextQueueCount, 32);
  EXPECT_EQ(queued(0), "line 0 x 2.50");
  EXPECT_EQ(queued(31), "line 31 x 2.50");  // the 33rd is dropped
  EXPECT_TRUE(drawn.empty());

  Gfx_QueueText(g(), gfx(), Ptr<const char>(0u));
  ASSERT_EQ(drawn.size(), 32u);
  for (s32 i = 0; i < 32; ++i)
    EXPECT_EQ(drawn[static_cast<size_t>(i)],
              (Line{"line " + std::to_string(i) + " x 2.50", 0, 4.0f, 4.0f + 10.0f * static_cast<f32>(i), 0.5f, 0.5f}));
  EXPECT_EQ(*g_TextQueueCount, 0);

  // After the flush the next line is the first again; an empty flush draws nothing; a reset
  // empties the queue without drawing.
  Gfx_QueueText(g(), gfx(), str("again %d"), 7);
  EXPECT_EQ(*g_TextQueueCount, 1);
  EXPECT_EQ(queued(0), "again 7");
  Gfx_QueueText(g(), gfx(), Ptr<const char>(1u));
  EXPECT_EQ(*g_TextQueueCount, 0);
  drawn.clear();
  Gfx_QueueText(g(), gfx(), Ptr<const char>(0u));
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(*g_TextQueueCount, 0);
}

TEST_F(TextLines, LongLinesAreCutAndCountsAreBounded) {
  // Entry 1 keeps its bytes when entry 0 receives a line of 100 characters.
  m.poke<u32>(g_TextQueue[1].addr(), 0xCAFEF00D);
  Gfx_QueueText(g(), gfx(), str("%s!"), str(std::string(100, 'a')));
  EXPECT_EQ(queued(0), std::string(63, 'a'));
  EXPECT_EQ(m.peek<u32>(g_TextQueue[1].addr()), 0xCAFEF00Du);

  struct Case {
    s32 count;
    s32 after;
    s32 entry;  // the entry written, or -1
  } cases[] = {{-5, 1, 0}, {40, 32, -1}, {32, 32, -1}, {31, 32, 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    *g_TextQueueCount = c.count;
    Gfx_QueueText(g(), gfx(), str("n%d"), c.count);
    EXPECT_EQ(*g_TextQueueCount, c.after);
    if (c.entry >= 0) { EXPECT_EQ(queued(c.entry), "n" + std::to_string(c.count)); }
  }
  EXPECT_EQ(*g_TextLogCount, 0);

  // The log's count bounded the same way; a draw never goes past its eight lines.
  *g_TextLogCount = 20;
  Gfx_LogText(g(), gfx(), str("late"));
  EXPECT_EQ(*g_TextLogCount, 8);
  EXPECT_EQ(logged(7), "late");
  *g_TextLogCount = 20;
  Gfx_LogText(g(), gfx(), Ptr<const char>(0u));
  EXPECT_EQ(drawn.size(), 8u);
  *g_TextLogCount = -3;
  Gfx_LogText(g(), gfx(), str("first"));
  EXPECT_EQ(*g_TextLogCount, 1);
  EXPECT_EQ(logged(0), "first");
}

TEST_F(TextLines, TheLogScrollsOutItsOldestLine) {
  const Ptr<const char> format = str("log %d");
  for (s32 i = 1; i <= 8; ++i) Gfx_LogText(g(), gfx(), format, i);
  EXPECT_EQ(*g_TextLogCount, 8);
  Gfx_LogText(g(), gfx(), format, 9);
  EXPECT_EQ(*g_TextLogCount, 8);
  for (s32 i = 0; i < 8; ++i) EXPECT_EQ(logged(i), "log " + std::to_string(i + 2));

  Gfx_LogText(g(), gfx(), Ptr<const char>(0u));
  ASSERT_EQ(drawn.size(), 8u);
  for (s32 i = 0; i < 8; ++i)
    EXPECT_EQ(drawn[static_cast<size_t>(i)],
              (Line{"log " + std::to_string(i + 2), 0, 2.0f, 3.0f + 12.0f * static_cast<f32>(i), 0.25f, 0.25f}));
  EXPECT_EQ(*g_TextLogCount, 8);  // drawing keeps the log
}

// The drawer's words and vertices, the texture binding faked.
TEST_F(Text, CharactersAreSpritesFromTheirFontCells) {
  auto& bound = m.fake(Gfx_BindTexture);
  *g_FrameBaseColor = 0x40302010;
  const GeListP list = ge_current_list();
  const u32 from = list->writePtr;
  // 'A' is column 1, row 1; 0xC8 read as -56 lands on column -24, row -2.
  Draw_TextAscii(g(), gfx(), str("A\xC8"), Vec4CP(0u), 10.9f, -3.7f, 1.0f, 1.0f);
  ASSERT_EQ(bound.count(), 1u);
  EXPECT_EQ(bound[0], std::make_tuple(gfx(), 511, 0));

  std::vector<u32> w;
  for (u32 x : words(list, from))
    if (x >> 24 != 0x08) w.push_back(x);  // past the vertex block
  ASSERT_EQ(w.size(), 9u);
  const u32 vertices = (w[3] << 8 & 0x0F000000) | (w[4] & 0x00FFFFFF);
  EXPECT_EQ(vertices % 16, 0u);
  EXPECT_EQ((std::vector<u32>{w[1], w[2], w[3], w[5], w[6], w[7], w[8]}),
            (std::vector<u32>{0x55808080, 0x580000FF, ge_base_word(vertices), 0x12800102, 0x04060004, 0x55302010,
                              0x58000040}));
  const Ptr<TextVertex> v(vertices);
  const s32 expected[4][5] = {
      {8, 8, 10, -3, 0}, {16, 16, 18, 4, 0}, {0xFF40, 0xFFF0, 18, -3, 0}, {0xFF48, 0xFFF8, 26, 4, 0}};
  for (s32 i = 0; i < 4; ++i)
    EXPECT_EQ((std::vector<s32>{v[i].u, v[i].v, v[i].x, v[i].y, v[i].z}),
              (std::vector<s32>(std::begin(expected[i]), std::end(expected[i]))))
        << i;

  // An empty string still draws, with no vertices.
  const u32 second = list->writePtr;
  Draw_TextAscii(g(), gfx(), str(""), Vec4CP(0u), 0, 0, 1, 1);
  const std::vector<u32> e = words(list, second);
  EXPECT_EQ(std::count(e.begin(), e.end(), 0x04060000u), 1);
}

// A string longer than one frame block holds (20 bytes a character) goes to the overflow
// scratch, held to what it holds: nothing after the scratch is written.
TEST_F(Text, AStringLongerThanAFrameBlockWritesNothingPastTheScratch) {
  m.fake(Gfx_BindTexture);
  const u32 past = g_GeListScratch.addr + kGeListScratchBytes;
  const auto before = m.peek_bytes(past, 20 * 20000 - kGeListScratchBytes);
  game_notes_reset();
  capture_stdout([&] { Draw_TextAscii(g(), gfx(), str(std::string(20000, 'A')), Vec4CP(0u), 0, 0, 1, 1); });
  EXPECT_TRUE(m.peek_bytes(past, before.size()) == before) << "written after the scratch";
  EXPECT_EQ(game_note_count("Draw_TextAscii: a string's characters"), 1u);
}

// "AB" in white at (100, 40) with a 256 × 32 four-bit font: 'A' a full cell, 'B' its left half.
TEST_F(Text, TheGeDrawsAStringFromThePlantedFont) {
  const u32 h = kFontFile + 0x40, image = h + 16, palette = image + 4096;
  g_Gfx->textures[511].file = kFontFile;
  m.poke<u32>(kFontFile + 16, 0x40);
  m.poke<u32>(h, 4096);
  m.poke<u16>(h + 4, 256);
  m.poke<u16>(h + 6, 32);
  m.poke<u8>(h + 8, 0);  // four-bit indexed
  m.poke<u8>(h + 9, 0);
  for (u32 i = 0; i < 4096; ++i) m.poke<u8>(image + i, 0);
  const auto texel = [&](u32 x, u32 y) {
    const u32 at = image + (y * 256 + x) / 2;
    m.poke<u8>(at, static_cast<u8>(m.peek<u8>(at) | (x & 1 ? 0x10 : 0x01)));
  };
  for (u32 y = 8; y < 16; ++y) {
    for (u32 x = 8; x < 16; ++x) texel(x, y);   // 'A'
    for (u32 x = 16; x < 20; ++x) texel(x, y);  // 'B', left half
  }
  for (u32 i = 0; i < 16; ++i) m.poke<u32>(palette + 4 * i, i == 1 ? 0xFFFFFFFF : 0);

  m.use_software_ge();
  const GeListP list = ge_current_list();
  GeList_DrawBuffer(g(), list, 1, 0, 512);
  GeList_ClutMode(g(), list, 3, 0, 0xFF, 0);
  m.poke<Vec4>(data_, Vec4{1, 1, 1, 1});
  const Vec4CP white(data_);
  data_ += 16;
  Draw_TextAscii(g(), gfx(), str("AB"), white, 100.0f, 40.0f, 1.0f, 1.0f);
  GeList_EmitFinish(g(), list, 0);
  m.run_ge_list(list->start);

  const auto at = [&](s32 x, s32 y) { return m.pixel16(kTextVram, x, y) & 0x7FFF; };
  for (auto [x, y] : {std::pair{100, 40}, {104, 44}, {107, 47}, {108, 44}, {111, 47}})
    EXPECT_EQ(at(x, y), 0x7FFF) << x << "," << y;
  for (auto [x, y] : {std::pair{99, 44}, {104, 39}, {104, 48}, {112, 44}, {115, 47}, {116, 44}})
    EXPECT_EQ(at(x, y), 0) << x << "," << y;
}

TEST(TextRegistration, EveryFunctionAndGlobalIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(Gfx_QueueText), FUNCTION_AT(Gfx_LogText), FUNCTION_AT(Draw_TextAscii)});
  expect_data_at({{0x08b95900, "g_TextQueueCount", 4},
                  {0x08b95904, "g_TextQueue", 2048},
                  {0x08b96104, "g_TextLogCount", 4},
                  {0x08b96108, "g_TextLog", 512},
                  {0x08a4c2d0, "k_TextQueueOrigin", 4},
                  {0x08a4c2d4, "k_TextQueueCell", 4},
                  {0x08a4c2d8, "k_TextQueueStep", 4},
                  {0x08a4c2dc, "k_TextLogX", 4},
                  {0x08a4c2e0, "k_TextLogY", 4},
                  {0x08a4c2e4, "k_TextLogCell", 4},
                  {0x08a4c2e8, "k_TextLogStep", 4},
                  {0x08a4c464, "k_TextCellFactor", 4},
                  {0x08a4c468, "k_TextColumnFactor", 4},
                  {0x08a4c46c, "k_TextGlyphWidth", 4},
                  {0x08a4c470, "k_TextUvBound", 4}});
}

}  // namespace
