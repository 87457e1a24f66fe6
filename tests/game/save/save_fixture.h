// The save tests' machine: live list slots, the message line, the pad's confirm and back, the
// label texts, text and sprite drawing, sounds, the volume calls and the front end's request
// faked and recorded; part records of the bound pack planted so that texts have a place.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/save/save.h"
#include "tests/game/gfx/gfx_fixture.h"
#include "tests/support/test_machine.h"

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

// The flows over the runtime's own save-data utility on a temporary memory stick: the game's
// request record set up as the game sets it, saves written first through the game's own
// request, and a flow run frame by frame with the player's answers to its messages.
class MemstickSaveTest : public SaveTest {
 protected:
  static constexpr u32 kWriteWork = 0x09700000;  // the work buffer of the saves written first
  static constexpr u32 kWriteImage = 0x09710000;
  static constexpr u32 kLevelTop = 0x09800000;  // the flows' work buffer is 0x40000 above

  struct Answer {
    s32 message;
    bool confirm, back;
  };

  void SetUp() override;
  void TearDown() override;

  // A save image with this identity (console address bytes from `id`, the tick) and marker 6,
  // stamped; the rest filled from `seed`.
  void make_image(u8 id, u64 tick, u8 seed);
  // Writes the image (or `bytes` of `image`) as a save of that name through the game's request.
  void write_save(const std::string& name, u32 image = kWriteImage, u32 bytes = kSaveImageBytes,
                  const std::string& file = "DATA.BIN");
  // The data file of a save on the memory stick; empty when there is none.
  std::string saved_file(const std::string& name, const std::string& file = "DATA.BIN") const;

  // Runs a flow: each frame polls the utility, updates, then draws; an answer is given on the
  // first update after its message was drawn. Stops once `done` holds (checked after each
  // frame) or after `limit` frames; the messages seen, a run of one message counted once.
  std::vector<s32> run(const std::function<void(u8)>& send, std::deque<Answer> answers,
                       const std::function<bool()>& done, s32 limit = 3000);

  TempDir dir;
  std::unique_ptr<ScopedEnv> env;
  std::function<void()> after_update;  // runs after each utility update (g_SaveReq->param)
};
