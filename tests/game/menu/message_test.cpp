// Message files: the reveal counter, alignment and lines, the display modes, colour codes and
// the underline, glyph quads, typed pages built into their buffers, decoding, and the bounds
// on glyph indices, lines and unterminated strings.
#include <algorithm>

#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/menu/message/message.h"
#include "tests/game/menu/menu_fixture.h"

namespace {

constexpr u32 kFile = 0x09300000, kMessageCache = 0x09340000;
constexpr u16 kNl = 0xFFFD, kPage = 0xFFFC, kEnd = 0xFFFF, kColour = 0xFFF9, kLead = 0xFFFE;

struct Glyph {
  u16 glyph;
  s16 x, y, advance;
  f32 fade;
  s32 mode;
};

// Glyph 1 is 10 wide, glyph 2 a narrow 7 (advance 8), glyph 3 a raised 12.
class Messages : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    *g_MesGlyphCache = kMessageCache;
    *g_MesGlyphAttr[1] = 10;
    *g_MesGlyphAttr[2] = kGlyphAttrNarrow | 7;
    *g_MesGlyphAttr[3] = kGlyphAttrLowered | 12;
    m.fake(Res_GetByName, [](Game, Ptr<const char> name) -> u32 {
      const std::string n(name.host());
      return n == "TEST.MES" ? kFile : n == "NAMES.MES" ? kFile + 0x8000 : 0;
    });
    colours()->main = 0xFF112233;
    colours()->shade = 0xFF445566;
  }
  // Glyphs recorded instead of drawn.
  void record_glyphs() {
    m.fake(Mes_DrawGlyph, [this](Game, MesColourPairP, u16 gl, s16 x, s16 y, s16 adv, s8, f32, s32 mode, f32 fade) {
      drawn.push_back({gl, x, y, adv, fade, mode});
    });
  }
  // Record i of the file holds the words.
  u32 record(s32 i, const std::vector<u16>& codes, u16 time = 0, s16 speaker = 0, u32 file = kFile) {
    const u32 at = file + 0x100 + 0x1000 * static_cast<u32>(i);
    m.poke<u32>(file + 12 + 4 * static_cast<u32>(i), at - file);
    m.poke<s16>(at, speaker);
    m.poke<u16>(at + 6, time);
    for (size_t k = 0; k < codes.size(); ++k) m.poke<u16>(at + 10 + 2 * static_cast<u32>(k), codes[k]);
    return at;
  }
  MesColourPairP colours() const { return g_FontSvc.ptr().at(&FontSvc::colours); }
  std::vector<f32> fades() const {
    std::vector<f32> out;
    for (const Glyph& gl : drawn) out.push_back(gl.fade);
    return out;
  }
  std::vector<Glyph> drawn;
};

TEST_F(Messages, TheRevealCounterShowsThreeMoreGlyphsEachRender) {
  record_glyphs();
  record(0, {1, 1, 1, 1, 1, 1, 1, 1, kEnd});
  GuestFrame f(g());
  const Ptr<s16> reveal = f.alloc<s16>();
  *reveal = 0;
  const f32 F = kMesFadeFull, H = kMesFadeHead, T = kMesFadeTail;
  struct Step {
    s32 result;
    s16 after;
    std::vector<f32> fades;
  };
  const Step steps[] = {
      {0, 3, {H, T, T}},
      {0, 6, {F, F, F, H, T, T}},
      {1, 14, {F, F, F, F, F, F, H, T}},
      {1, 14, std::vector<f32>(8, F)},
  };
  for (const Step& s : steps) {
    drawn.clear();
    EXPECT_EQ(Mes_GetRecordText(g(), colours(), str("TEST.MES"), 0, 10, 10, 0, 1.0f, reveal, 0), s.result);
    EXPECT_EQ(*reveal, s.after);
    EXPECT_EQ(fades(), s.fades);
  }
  EXPECT_EQ(Mes_GetRecordText(g(), colours(), str("TEST.MES"), 5, 10, 10, 0, 1.0f, Ptr<s16>(), 0), 0);
  EXPECT_EQ(Mes_GetRecordText(g(), colours(), str("NONE.MES"), 0, 10, 10, 0, 1.0f, Ptr<s16>(), 0), 0);
  EXPECT_EQ(Mes_GetRecord(g(), 0, str("TEST.MES"), 1), 0u);
}

TEST_F(Messages, AlignedLinesStartByTheirOwnWidths) {
  record_glyphs();
  std::vector<u16> codes(10, 1);
  codes.insert(codes.end(), {kNl, 0, 2, 2, 1, 1, 3, kEnd});  // 8 + 8 + 10 + 10 + 12 = 48
  const u32 r = record(0, codes);
  GuestFrame f(g());
  const Ptr<u32> widths = f.alloc<u32>(8);
  Mes_MeasureLines(g(), 0, r + 10, widths, 1.0f);
  EXPECT_EQ(widths[0], 100u);
  EXPECT_EQ(widths[1], 48u);
  struct Case {
    u8 align;
    s32 mode;
    s16 first0, first1, y1;
  };
  for (const Case c :
       {Case{1, 0, 190, 216, 58}, Case{2, 0, 140, 192, 58}, Case{0, 0, 240, 240, 58}, Case{1, 1, 190, 216, 56}}) {
    drawn.clear();
    EXPECT_EQ(Mes_DrawCodes(g(), colours(), r + 10, 240, 40, c.align, 1.0f, Ptr<s16>(), c.mode), 0u);
    ASSERT_EQ(drawn.size(), 15u);
    EXPECT_EQ(drawn[0].x, c.first0) << int(c.align);
    EXPECT_EQ(drawn[10].x, c.first1) << int(c.align);
    EXPECT_EQ(drawn[10].y, c.y1);
    EXPECT_EQ(drawn[11].x, c.first1 + 8);  // a narrow glyph gains one pixel
    EXPECT_EQ(drawn[14].y, c.y1 - 2);      // a raised glyph sits 2 higher
    EXPECT_EQ(*g_TextMarkPos[0], c.first0 - 16);
    EXPECT_EQ(*g_TextMarkPos[1], 40);
    EXPECT_EQ(*g_TextMarkPos[2], c.first1 + 48);
    EXPECT_EQ(*g_TextMarkPos[3], c.y1);
  }
}

TEST_F(Messages, ModesPagesColoursAndTheUnderline) {
  record_glyphs();
  const u32 three = record(0, {1, kNl, 0, 1, kNl, 0, 1, kEnd});
  EXPECT_EQ(Mes_DrawCodes(g(), colours(), three + 10, 0, 0, 0, 1.0f, Ptr<s16>(), 3), 0u);  // two lines, finished
  EXPECT_EQ(drawn.size(), 2u);
  drawn.clear();
  EXPECT_EQ(Mes_DrawCodes(g(), colours(), three + 10, 0, 0, 0, 1.0f, Ptr<s16>(), 0), 0u);
  EXPECT_EQ(drawn.size(), 3u);

  const u32 paged = record(1, {1, kPage, 7, 0, 1, kEnd});
  EXPECT_EQ(Mes_DrawCodes(g(), colours(), paged + 10, 0, 0, 0, 1.0f, Ptr<s16>(), 0), paged + 14);

  const u32 tinted = record(2, {kColour, 0x110, 0x220, 0x340, 1, kEnd});
  Mes_DrawCodes(g(), colours(), tinted + 10, 0, 40, 0, 1.0f, Ptr<s16>(), 0);
  EXPECT_EQ(colours()->main, 0xFF112233u);
  EXPECT_EQ(colours()->shade, 0xFF445566u);
  auto& underline = m.fake(Mes_DrawUnderline);
  Mes_DrawCodes(g(), colours(), tinted + 10, 100, 30, 0, 1.0f, Ptr<s16>(), 2);
  EXPECT_EQ(colours()->main, 0xFF402010u);
  EXPECT_EQ(colours()->shade, 0xFF201008u);
  EXPECT_EQ(underline.count(), 0u);
  Mes_DrawCodes(g(), colours(), tinted + 10, 100, 24, 0, 1.0f, Ptr<s16>(), 2);
  ASSERT_EQ(underline.count(), 1u);
  EXPECT_EQ(underline[0], std::make_tuple(colours(), s16{100}, s16{109}, s16{42}));
}

TEST_F(Messages, AGlyphIsAShadowAndAGlyphSpriteFromItsCell) {
  struct Case {
    u16 glyph;
    s32 mode;
    f32 fade;
    u32 shadow, main;
    s16 u0;
  };
  const Case cases[] = {
      {5, 0, 1.0f, 0xA0000000u, 0xFFFFFFFFu, 16},
      {4, 0, 0.5f, 0x50000000u, 0x7FFFFFFFu, 0},
      {4, 2, 0.5f, 0x60101010u, 0xFF445566u, 0},  // mode 2 draws the shade, unfaded
  };
  for (const Case& c : cases) {
    const u32 from = mark();
    Mes_DrawGlyph(g(), colours(), c.glyph, 50, 60, 9, 10, 1.5f, c.mode, c.fade);
    const auto words = words_from(from);
    EXPECT_EQ(std::count(words.begin(), words.end(), 0xA0000000u | ge_lo24(kMessageCache + 512)),
              1);  // TBP0: the pair's cell
    const auto blocks = blocks_from(from);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].prims, (std::vector<u32>{kPrimSprites2, kPrimSprites2}));
    const auto v = [&](s32 k) { return colour_vertex(blocks[0].vertices, k); };
    EXPECT_EQ(v(0).colour, c.shadow);
    EXPECT_EQ(v(2).colour, c.main);
    EXPECT_EQ((std::array<s16, 4>{v(0).x, v(0).y, v(1).x, v(1).y}), (std::array<s16, 4>{51, 61, 60, 85}));
    EXPECT_EQ((std::array<s16, 4>{v(2).x, v(2).y, v(3).x, v(3).y}), (std::array<s16, 4>{50, 60, 59, 84}));
    EXPECT_EQ(v(2).u, c.u0);
    EXPECT_EQ(v(3).u, c.u0 + 10);
    EXPECT_EQ(v(3).v, 16);
  }
}

TEST_F(Messages, ATypedMessageShowsEachPageForItsTimeAndLinger) {
  record_glyphs();
  // Page 1 (time 40): two glyphs; page 2 (time 30): a lead code, then one glyph.
  record(0, {1, 1, kPage, 30, 0, kLead, 9, 2, kEnd}, 40);
  const Ptr<TypedMessage> t(0x09320000);
  for (u32 i = 0; i < sizeof(TypedMessage); ++i) m.poke<u8>(t.addr() + i, 0);
  m.poke_str(t.addr(), "TEST.MES");
  t->scale = 1.0f;
  t->linger = 20;
  *g_ft_deltaRounded = 2.0f;
  const Ptr<TextGeBlock> ge = text_ge_block(g());
  std::vector<std::pair<s32, u32>> calls;  // frame, buffer called
  for (s32 frame = 0; frame < 80 && t->state != kTypedFinished; ++frame) {
    const u32 from = mark();
    Mes_DrawTyped(g(), colours(), t);
    for (u32 w : words_from(from))
      if (w >> 24 == 0x0A) calls.emplace_back(frame, w & 0xFFFFFF);
    VLM_Timer_DecByDeltaRounded(g(), 0, t.addr());
  }
  ASSERT_EQ(drawn.size(), 3u);  // each page built once
  EXPECT_EQ(drawn[2].glyph, 2);
  EXPECT_EQ(t->state, kTypedFinished);
  // Page 1 from frame 0 while its timer is above -20 (frames 0..29), page 2 from frame 30 to 54.
  ASSERT_EQ(calls.size(), 55u);
  EXPECT_EQ(calls[0], std::make_pair(0, ge_lo24(ge->pageBuffers[0])));
  EXPECT_EQ(calls[29], std::make_pair(29, ge_lo24(ge->pageBuffers[0])));
  EXPECT_EQ(calls[30], std::make_pair(30, ge_lo24(ge->pageBuffers[1])));
  EXPECT_EQ(calls[54], std::make_pair(54, ge_lo24(ge->pageBuffers[1])));
  EXPECT_EQ(*g_MesListIndex, 0);
  // The page's list ends in RET.
  t->state = kTypedOff;
  const u32 off = mark();
  Mes_DrawTyped(g(), colours(), t);
  EXPECT_EQ(mark(), off);
}

// A page of time 0 is built like any other and stays for its linger alone: the message shows
// that page, not the last page built before it, and goes on to the pages after it.
TEST_F(Messages, APageOfTimeZeroShowsForItsLingerAndTheMessageGoesOn) {
  struct Case {
    const char* what;
    u16 first, second;  // the two pages' times
    s32 first_frames;   // frames the first page is called
    s32 second_frames;
  } const cases[] = {
      {"first page", 0, 30, 10, 25},
      {"second page", 40, 0, 30, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drawn.clear();
    record_glyphs();
    record(0, {1, kPage, c.second, 0, kLead, 9, 2, kEnd}, c.first);
    const Ptr<TypedMessage> t(0x09320000);
    for (u32 i = 0; i < sizeof(TypedMessage); ++i) m.poke<u8>(t.addr() + i, 0);
    m.poke_str(t.addr(), "TEST.MES");
    t->scale = 1.0f;
    t->linger = 20;
    *g_ft_deltaRounded = 2.0f;
    *g_MesListIndex = 0;
    const Ptr<TextGeBlock> ge = text_ge_block(g());
    s32 frames[2] = {0, 0}, others = 0;
    for (s32 frame = 0; frame < 200 && t->state != kTypedFinished; ++frame) {
      const u32 from = mark();
      Mes_DrawTyped(g(), colours(), t);
      for (u32 w : words_from(from)) {
        if (w >> 24 != 0x0A) continue;
        const u32 to = w & 0xFFFFFF;
        if (to == ge_lo24(ge->pageBuffers[0]))
          ++frames[0];
        else if (to == ge_lo24(ge->pageBuffers[1]))
          ++frames[1];
        else
          ++others;
      }
      VLM_Timer_DecByDeltaRounded(g(), 0, t.addr());
    }
    EXPECT_EQ(t->state, kTypedFinished);
    std::vector<u16> glyphs;
    for (const Glyph& gl : drawn) glyphs.push_back(gl.glyph);
    EXPECT_EQ(glyphs, (std::vector<u16>{1, 2}));  // each page built once
    EXPECT_EQ(frames[0], c.first_frames);
    EXPECT_EQ(frames[1], c.second_frames);
    EXPECT_EQ(others, 0);
  }
}

// The speaker's name comes from the speaker resource's id list, as the radio hands it (the
// resource + 8, the count at +4): a speaker inside the list names its record; one outside it,
// a negative one, or a message whose speaker resource was never loaded (a table of 0) shows no
// name and reads nothing past the list.
TEST_F(Messages, TheSpeakersNameComesFromInsideItsList) {
  record_glyphs();
  constexpr u32 kSpeakers = 0x09310000;  // a speaker resource: two ids
  m.poke<u32>(kSpeakers + 4, 2);
  m.poke<u16>(kSpeakers + 8, 40);
  m.poke<u16>(kSpeakers + 10, 41);
  m.poke<u16>(kSpeakers + 12, 42);  // past the list
  m.poke<u16>(0, 7);                // what a table of 0 would read
  std::vector<s32> names;
  m.fake(Mes_GetRecordText,
         [&names](Game, MesColourPairP, Ptr<const char>, s32 index, s16, s16, u8, f32, Ptr<s16>, s32) {
           names.push_back(index);
           return 1;
         });
  const struct {
    s16 speaker;
    u32 table;
    std::vector<s32> names;
  } cases[] = {{1, kSpeakers + 8, {41}}, {2, kSpeakers + 8, {}}, {-1, kSpeakers + 8, {}}, {0, 0, {}}};
  const Ptr<TypedMessage> t(0x09320000);
  const std::string out = capture_stdout([&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.speaker);
      record(0, {1, kEnd}, 40, c.speaker);
      for (u32 i = 0; i < sizeof(TypedMessage); ++i) m.poke<u8>(t.addr() + i, 0);
      m.poke_str(t.addr(), "TEST.MES");
      m.poke_str(t.at(&TypedMessage::speakerFile).addr(), "NAMES.MES");
      t->speakerTable = c.table;
      t->scale = 1.0f;
      names.clear();
      Mes_DrawTyped(g(), colours(), t);
      EXPECT_EQ(names, c.names);
    }
  });
  EXPECT_EQ(out,
            "[game] a typed message names speaker 2 of 2: no name shown\n"
            "[game] a typed message names speaker 0 without a speaker table\n");
}

TEST_F(Messages, DecodingMapsGlyphIndicesToTheRequestsCharacters) {
  record(0, {2, 0, 1, 5000, 1, kEnd});
  constexpr u32 kRequest = 0x09330000, kOut = 0x09331000;
  m.poke<s32>(kRequest + 8, 3);
  m.poke<u16>(kRequest + 12, 'A');
  m.poke<u16>(kRequest + 14, 'B');
  m.poke<u16>(kRequest + 16, 'C');
  m.poke<u16>(kOut, 0x7777);
  Mes_DecodeCodes(g(), 0, Ptr<u16>(kOut), GlyphRequestP(), str("TEST.MES"), 0);
  Mes_DecodeCodes(g(), 0, Ptr<u16>(kOut), GlyphRequestP(kRequest), str("NONE.MES"), 0);
  EXPECT_EQ(m.peek<u16>(kOut), 0x7777);
  Mes_DecodeCodes(g(), 0, Ptr<u16>(kOut), GlyphRequestP(kRequest), str("TEST.MES"), 0);
  const u16 want[] = {'C', 'A', 'B', 'B', 0};  // index 5000 has no glyph: skipped
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(m.peek<u16>(kOut + 2 * i), want[i]) << i;
}

TEST_F(Messages, BadIndicesLinesAndUnendedStringsAreBounded) {
  record_glyphs();
  // Indices past the cache draw and measure nothing; a tenth line adds to the eighth width.
  std::vector<u16> codes;
  for (s32 l = 0; l < 10; ++l) codes.insert(codes.end(), {1, 4096, kNl, 0});
  codes.push_back(kEnd);
  const u32 r = record(0, codes);
  GuestFrame f(g());
  const Ptr<u32> widths = f.alloc<u32>(9);
  widths[8] = 0xABCD;
  Mes_MeasureLines(g(), 0, r + 10, widths, 1.0f);
  EXPECT_EQ(widths[6], 10u);
  EXPECT_EQ(widths[7], 30u);
  EXPECT_EQ(widths[8], 0xABCDu);
  EXPECT_EQ(Mes_DrawCodes(g(), colours(), r + 10, 100, 0, 1, 1.0f, Ptr<s16>(), 0), 0u);
  EXPECT_EQ(drawn.size(), 10u);

  // No end code: the string ends after 4096 words.
  const u32 run = 0x09350000;
  for (u32 i = 0; i < 6000; ++i) m.poke<u16>(run + 2 * i, 0xFFF2);
  EXPECT_EQ(Mes_DrawCodes(g(), colours(), run, 0, 0, 2, 1.0f, Ptr<s16>(), 0), 0u);
}

TEST_F(Messages, APageBuiltPastItsBufferStaysInside) {
  record(0, std::vector<u16>(700, 1), 40);
  m.poke<u16>(kFile + 0x100 + 10 + 2 * 699, kEnd);
  const Ptr<TextGeBlock> ge = text_ge_block(g());
  const u32 after = ge->pageBuffers[0] + kMesPageBufferBytes;
  for (u32 i = 0; i < 64; i += 4) m.poke<u32>(after + i, 0x5A5A5A5A);
  const Ptr<TypedMessage> t(0x09320000);
  for (u32 i = 0; i < sizeof(TypedMessage); ++i) m.poke<u8>(t.addr() + i, 0);
  m.poke_str(t.addr(), "TEST.MES");
  t->scale = 1.0f;
  const u32 start = list()->start, size = list()->size;
  Mes_DrawTyped(g(), colours(), t);
  for (u32 i = 0; i < 64; i += 4) EXPECT_EQ(m.peek<u32>(after + i), 0x5A5A5A5Au) << i;
  EXPECT_EQ(list()->start, start);
  EXPECT_EQ(list()->size, size);
}

}  // namespace
