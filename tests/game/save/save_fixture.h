// The save tests' machine: live list slots, the message line, the pad's confirm and back, the
// label texts, text and sprite drawing, sounds, the volume calls and the front end's request
// faked and recorded; part records of the bound pack planted so that texts have a place.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "game/save/save.h"
#include "tests/game/gfx/gfx_fixture.h"

inline constexpr u32 kSaveSlotMemory = 0x09000000;
inline constexpr u32 kSaveHeap = 0x09400000;
inline constexpr u32 kSaveStrings = 0x09580000;
inline constexpr u32 kSaveParts = 0x095C0000;  // part records: entry e at + 68 e, corner 0 at (100 + e, 40 + e)
inline constexpr u32 kSaveProgress = 0x095D0000;

struct DrawnSaveText {
  std::string text;
  u8 font;
  s16 x, y;
  u32 colour;
  bool operator==(const DrawnSaveText&) const = default;
};

class SaveTest : public GfxTest {
 protected:
  void SetUp() override;
  Game g() { return m.game(); }

  // A guest string (labels read "L<n>").
  Ptr<const char> str(const std::string& s);
  // The list's words since `from`.
  u32 mark() const { return ge_current_list()->writePtr; }
  std::vector<u32> list_words(u32 from) const { return words(ge_current_list(), from); }

  bool confirm = false, back = false;  // what the next input tests answer
  std::vector<s32> shown;              // Menu_ShowMesString numbers
  std::vector<DrawnSaveText> texts;    // Text_DrawString
  std::vector<u32> menu_sounds, sfx;
  s32 volume_calls = 0;
  std::vector<s8> nav_requests;
  std::vector<s32> mes_state;
  std::vector<s32> textures;
  std::vector<s32> sprites;  // Text_SpriteDraw / Text_SpriteDrawDefault entries
  std::map<s32, u32> labels_;
  u32 heap_ = kSaveHeap;
  u32 strings_ = kSaveStrings;
};
