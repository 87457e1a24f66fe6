// The scene select, which edits a direct-start selection and jumps to other states, plays a
// stream or a movie; the sound test's bank load; and the sound test, which plays any sound of
// ten banks. Both screens are text pages on the persistent list slot.
#include <array>

#include "game/engine/input/input.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/loading/loading.h"
#include "game/flow/movie/movie.h"
#include "game/flow/music/music.h"
#include "game/flow/sequence/debug_screens.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/libc/libc.h"
#include "game/menu/font/font_service.h"
#include "game/menu/text/text.h"
#include "game/sound/lib/library.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

namespace {

// Runs two developer pages that share one pattern: in the update phase a state function reads pad
// 0 and edits a few global values, and in another phase it draws those values as text lines. The
// scene select keeps its row and values in globals, so a selection survives trips to other states.
// Starting copies the first six values into the direct-start record and sets the next sequence
// state. The sound test is entered through a loading state, which fills the banks and resets bank
// and number before handing over. Tables indexed by row or by bank drive both pages, so their
// orders must agree.
template <size_t N, size_t Room>
constexpr std::array<char, N * Room> text_block(const std::array<const char*, N>& texts) {
  // The zeroed array supplies the terminators, because the copy below writes characters only.
  std::array<char, N * Room> out{};
  // The test c + 1 < Room keeps the last byte of each slot zero, so a longer text is cut to Room -
  // 1 characters instead of running into the next slot.
  for (size_t i = 0; i < N; ++i)
    for (size_t c = 0; texts[i][c] != 0 && c + 1 < Room; ++c) out[i * Room + c] = texts[i][c];
  return out;
}

// The position of a text is its row number, which also indexes the edit, action and maximum
// tables. Rows 0 to 5 line up with the six words of the direct-start record.
constexpr std::array<const char*, kSceneSelectRows> kSceneSelectLineTexts = {
    "GROUP     %d", "MISSION   %d", "DIFFICULTY %d", "AIRCRAFT  %d", "COLOUR    %d", "OPTION    %d",
    "FRONT END",    "SOUND TEST",   "STREAM    %d",  "MOVIE     %d", "RESET",        "IDLE"};
// A bank's position here is its number in the counts, in the modes and in the play calls, so
// reordering the names means reordering those tables too. A name has to fit in 15 characters to
// stay whole in its 16-byte slot.
constexpr std::array<const char*, kSoundTestBanks> kBankNames = {
    "se_sys", "se_menu", "se_voice", "se_plane", "se_wpn", "se_exp", "se_env", "se_radio", "se_event", "se_extra"};
constexpr std::array<const char*, kSoundTestHelpLines> kSoundTestHelpTexts = {
    "O PLAY  X STOP", "L/R BANK", "UP/DOWN +-1  LEFT/RIGHT +-10", "START FREEZE  SELECT RESUME", "TRIANGLE BACK"};

}  // namespace

// Covers rows 0 to 9 only; edit_row turns away rows 10 and 11 before it indexes this table.
PROVISIONAL_VALUE(g_SceneSelectEditTable,
                  std::array<u32, kSceneSelectEditRows>{
                      kSelectEditGroupCycle, kSelectEditValue, kSelectEditValue, kSelectEditValue, kSelectEditValue,
                      kSelectEditValue, kSelectEditNone, kSelectEditNone, kSelectEditValue, kSelectEditValue});
// The first six rows share one action, so circle on any of them starts the whole selection, not
// just the value under the cursor.
PROVISIONAL_VALUE(g_SceneSelectActionTable,
                  std::array<u32, kSceneSelectRows>{
                      kSelectActionStartSelection, kSelectActionStartSelection, kSelectActionStartSelection,
                      kSelectActionStartSelection, kSelectActionStartSelection, kSelectActionStartSelection,
                      kSelectActionFrontEnd, kSelectActionSoundTest, kSelectActionPlayStream, kSelectActionPlayMovie,
                      kSelectActionReset, kSelectActionIdle});
PROVISIONAL_VALUE(k_SceneSelectLines, (text_block<kSceneSelectRows, kSceneSelectLineRoom>(kSceneSelectLineTexts)));
PROVISIONAL_STRING(k_SceneSelectCursor, ">");
PROVISIONAL_STRING(k_SceneSelectMovieFormat, "%s.pak");
// Valid numbers in a bank run from 0 to its count less one: bank 0 with 40 sounds offers 0 to 39.
PROVISIONAL_VALUE(k_SoundTestCounts, std::array<s32, kSoundTestBanks>{40, 60, 80, 50, 70, 30, 25, 90, 20, 10});
PROVISIONAL_VALUE(k_CommonBankNameBlock, (text_block<kSoundTestBanks, 16>(kBankNames)));
// Holds addresses rather than texts, since the loader and the %s format both take a pointer from
// here. The step of 16 must equal the slot size given to the name block: bank 3 is at the block's
// address + 48.
PROVISIONAL_VALUE(g_CommonBankNames, [] {
  std::array<u32, kSoundTestBanks> t{};
  for (s32 i = 0; i < kSoundTestBanks; ++i) t[i] = k_CommonBankNameBlock.addr + 16 * static_cast<u32>(i);
  return t;
}());
// Used twice: handed to the bank loader, and tested by the sound test, where a nonzero mode plays
// the sound at a position and zero plays it with a volume, pan and pitch.
PROVISIONAL_VALUE(g_CommonBankModes, std::array<u8, kSoundTestBanks>{0, 0, 0, 1, 1, 1, 1, 0, 0, 0});
PROVISIONAL_STRING(k_CommonBankLastFile, "se_extra.pak");
// The first format takes the address of a bank name and the second a number, so the two cannot
// swap places without changing the draw code.
PROVISIONAL_VALUE(k_SoundTestLines,
                  (text_block<2, kSceneSelectLineRoom>(std::array<const char*, 2>{"BANK   %s", "NUMBER %d"})));
PROVISIONAL_VALUE(k_SoundTestHelp, (text_block<kSoundTestHelpLines, kSceneSelectLineRoom>(kSoundTestHelpTexts)));

namespace {

constexpr s32 kSceneSelectPhaseUpdate = 0;
constexpr s32 kStateLoadSelection = 2;
constexpr s32 kStateReset = 8;
constexpr s32 kStateIdle = 12;
constexpr s32 kSceneSelectStateSoundTest = 13;
constexpr s32 kStateSceneSelect = 14;
constexpr s32 kSceneSelectStateFrontEnd = 15;
// The same state number that the direct start sets for its sound test choice, so both ways in pass
// through the bank loading.
constexpr s32 kStateLoadBanks = 18;
// Row 6 is FRONT END, so the cursor rests there when the page is next shown after leaving with
// select.
constexpr s32 kSelectRowOnExit = 6;
constexpr s32 kRecordWords = 6;
// The stream and movie values follow the six record words directly, although their rows are 8 and
// 9; row_value_index bridges the gap left by the two rows without a value.
constexpr s32 kStreamValue = 6, kMovieValue = 7;
constexpr s32 kRowStream = 8;
constexpr s32 kSceneSelectLevelResident = 1, kSceneSelectLevelScene = 2;
constexpr s32 kSceneSelectMusicStopFrames = 300;
constexpr s32 kStopAll = 1;
constexpr s32 kBigStep = 10;
// Banks 3 to 9 need a file loaded before the bank itself.
constexpr s32 kFirstLoadedBank = 3, kLastBank = 9;

// The page's text: texture resource 70, font 1 on the persistent slot, the colour of the game's
// development pages.
constexpr s32 kTextTexture = 70;
constexpr u8 kTextFont = 1;
constexpr s8 kTextStyle = 1;
constexpr u32 kTextColour = 0xC8120800;
constexpr s32 kTextSlot = 2;
constexpr s16 kSelectX = 200, kCursorX = 188, kSelectTop = 25, kSelectStep = 18;
constexpr s16 kSoundX = 200, kBankY = 80, kNumberY = 110, kHelpTop = 150, kHelpStep = 20;

// Chosen value of the game's data: the volume the plain (non-positional) banks play at.
constexpr f32 kSoundTestVolume = 1.0f;
constexpr s32 kSoundTestPan = 10, kSoundTestPitch = 10;

// The largest value of each row's value (rows 0 to 9; -1: no value).
constexpr std::array<s32, kSceneSelectEditRows> kRowMaximum = {9, 33, 3, 40, 3, 2, -1, -1, 39, 8};
// Row 0 steps through these groups.
constexpr std::array<s32, 4> kGroups = {0, 1, 2, 9};

// Pad 0 as the input takes it: pressed and repeat masks with the enable mask.
struct SelectPad {
  u32 pressed, repeat;
};
// Both masks are cut by the input's enable mask, so a button disabled there reaches neither page.
SelectPad read_pad(Game g) {
  const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{});
  const u32 mask = Input_GetMask(g, g_Input.ptr());
  return {pad->pressed & mask, pad->repeat & mask};
}

void scene_select_set_state(s32 state) { *g_SeqState = state; }

// Draws a page's lines with the text drawer on the persistent slot.
template <typename F>
void text_page(Game g, F&& lines) {
  Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(Res_GetById(g, kTextTexture)), 0);
  // The push and pop must stay paired around the callback; a return placed between them would
  // leave the persistent slot selected for later drawing.
  ge_slot_push(kTextSlot);
  lines();
  ge_slot_pop();
}

void draw_line(Game g, Ptr<const char> text, s16 x, s16 y) {
  Text_DrawString(g, g_FontSvc.addr, kTextFont, text, kTextStyle, x, y, 0, 0, kTextColour);
}

Ptr<const char> line_format(u32 block, u32 room, s32 i) { return Ptr<const char>(block + room * static_cast<u32>(i)); }

// Rows 0 to 5 map to themselves, 8 to 6 and 9 to 7. Rows 6, 7, 10 and 11 would also give the
// movie's index, so callers must first make sure the row has a value.
s32 row_value_index(s32 row) {
  if (row < kRecordWords) return row;
  return row == kRowStream ? kStreamValue : kMovieValue;
}

// Finds the current group's position and steps one place round the list: right from 9 gives 0,
// left from 0 gives 9. A value not in the list counts as position 0, so 5 steps right to 1.
void cycle_group(Ptr<s32> value, bool back) {
  s32 at = 0;
  for (s32 i = 0; i < static_cast<s32>(kGroups.size()); ++i)
    if (kGroups[i] == *value) at = i;
  // Stepping back adds n - 1 rather than subtracting 1, which keeps the remainder from going
  // negative: from position 0, (0 + 3) % 4 is 3.
  const s32 n = static_cast<s32>(kGroups.size());
  *value = kGroups[(at + (back ? n - 1 : 1)) % n];
}

// Changes the value of one row as its edit code says; rows without a value, or with an unknown
// code, are left as they are.
void edit_row(Game g, s32 row, const SelectPad& pad) {
  if (row < 0 || row >= kSceneSelectEditRows) return;
  const u32 edit = *g_SceneSelectEditTable[row];
  if (edit == kSelectEditNone) return;
  const Ptr<s32> value = g_DebugSelectValues[row_value_index(row)];
  // Groups are not consecutive numbers, so this row ignores the big steps and moves through the
  // list instead.
  if (edit == kSelectEditGroupCycle) {
    if ((pad.repeat & PAD_LEFT) != 0) {
      cycle_group(value, true);
    } else if ((pad.repeat & PAD_RIGHT) != 0) {
      cycle_group(value, false);
    }
    return;
  }
  if (edit != kSelectEditValue) return;
  s32 v = *value;
  // The steps of ten read the pressed mask and the single steps the repeat mask, so holding a
  // shoulder button does not run through the range.
  if ((pad.pressed & PAD_L) != 0) v -= kBigStep;
  if ((pad.pressed & PAD_R) != 0) v += kBigStep;
  if ((pad.repeat & PAD_LEFT) != 0) v -= 1;
  if ((pad.repeat & PAD_RIGHT) != 0) v += 1;
  const s32 maximum = kRowMaximum[row];
  // Passing an end jumps to the other end without carrying the excess: with a maximum of 33, 30 +
  // 10 gives 0 and 3 - 10 gives 33.
  if (v > maximum) v = 0;
  if (v < 0) v = maximum;
  *value = v;
}

// Carries out the action of the row under the cursor. Most actions only set the next state; the
// stream and the movie start from here.
void act_on_row(Game g, s32 row) {
  if (row < 0 || row >= kSceneSelectRows) return;
  switch (*g_SceneSelectActionTable[row]) {
    case kSelectActionStartSelection:
      // The record is a snapshot: editing the page's values afterwards does not change a start
      // already requested.
      for (s32 i = 0; i < kRecordWords; ++i) *g_DebugSceneRecord[i] = *g_DebugSelectValues[i];
      scene_select_set_state(kStateLoadSelection);
      break;
    case kSelectActionFrontEnd: scene_select_set_state(kSceneSelectStateFrontEnd); break;
    case kSelectActionReset: scene_select_set_state(kStateReset); break;
    case kSelectActionIdle: scene_select_set_state(kStateIdle); break;
    case kSelectActionSoundTest: scene_select_set_state(kStateLoadBanks); break;
    case kSelectActionPlayStream:
      // Stream 0 means no stream, so circle does nothing on it.
      if (*g_DebugSelectValues[kStreamValue] != 0) Bgm_PlayByName(g, *g_DebugSelectValues[kStreamValue], -1);
      break;
    case kSelectActionPlayMovie: {
      // A movie number outside the name table plays nothing.
      const s32 movie = *g_DebugSelectValues[kMovieValue];
      if (movie < 0 || movie >= kMovieNames) break;
      GuestFrame f(g);
      const Ptr<char> name = f.alloc<char>(kSeqFileNameRoom);
      libc::snprintf(g, name, kSeqFileNameRoom, k_SceneSelectMovieFormat.ptr(), *g_SeqMovieNames[movie]);
      // The movie's pack replaces what was loaded above the resident level, and saving the level
      // afterwards keeps the pack in place. The movie is requested last, once its pack is there.
      CDI_RestoreLevel(g, g_CDI_Registry.ptr(), kSceneSelectLevelResident);
      VLM_LoadingScreen_Loop_60Hz(g, name);
      CDI_SaveLevel(g, g_CDI_Registry.ptr(), kSceneSelectLevelScene);
      Seq_RequestMovie(g, movie);
      break;
    }
    default: break;  // no action
  }
}

// Never returns less than 1, so the wrap to count - 1 in the sound test cannot produce a negative
// number.
s32 bank_count(s32 bank) {
  const s32 count = *k_SoundTestCounts[bank];
  return count < 1 ? 1 : count;
}

}  // namespace

// Drawing and updating are separate calls told apart by the phase; the drawing one changes no
// selection.
GAME_BODY(Seq_DebugSceneSelect, void, s32 phase) {
  if (phase != kSceneSelectPhaseUpdate) {
    text_page(g, [&] {
      GuestFrame f(g);
      const Ptr<char> line = f.alloc<char>(kSceneSelectLineRoom * 2);
      for (s32 i = 0; i < kSceneSelectRows; ++i) {
        const Ptr<const char> format = line_format(k_SceneSelectLines.addr, kSceneSelectLineRoom, i);
        // Rows without a value have no conversion in their text, so the 0 passed for them is
        // ignored; the test also keeps row_value_index away from rows it cannot map.
        const bool valued = i < kRecordWords || i == kRowStream || i == kRowStream + 1;
        libc::snprintf(g, line, kSceneSelectLineRoom * 2, format,
                       valued ? *g_DebugSelectValues[row_value_index(i)] : 0);
        // Lines are 18 pixels apart from 25, so row 11 stands at 223. The cursor uses the same
        // formula and stays level with its line.
        draw_line(g, line, kSelectX, static_cast<s16>(kSelectStep * i + kSelectTop));
      }
      draw_line(g, k_SceneSelectCursor.ptr(), kCursorX, static_cast<s16>(kSelectStep * *g_DebugSelectRow + kSelectTop));
    });
    return;
  }
  const SelectPad pad = read_pad(g);
  s32 row = *g_DebugSelectRow;
  // The cursor stops at the first and last rows, unlike the values, which wrap.
  if ((pad.repeat & PAD_UP) != 0 && row > 0) row -= 1;
  if ((pad.repeat & PAD_DOWN) != 0 && row < kSceneSelectRows - 1) row += 1;
  *g_DebugSelectRow = row;
  // Leaves before the edit and the action, so other buttons in the same update have no effect on
  // the selection.
  if ((pad.pressed & PAD_SELECT) != 0) {
    *g_DebugSelectRow = kSelectRowOnExit;
    scene_select_set_state(kSceneSelectStateFrontEnd);
    return;
  }
  // The edit comes before the action, so pressing right and circle in one update starts with the
  // changed value.
  edit_row(g, row, pad);
  if ((pad.pressed & PAD_CIRCLE) != 0) act_on_row(g, row);
  if ((pad.pressed & PAD_CROSS) != 0 && row == kRowStream) Bgm_Stop(g, kSceneSelectMusicStopFrames);
}

// Unloads every bank and loads the ten banks of the sound test; banks 0 to 2 are in the
// resident packs, the others' files are loaded first.
GAME_BODY(Seq_LoadCommonBanksState, void, s32 phase) {
  if (phase != kSceneSelectPhaseUpdate) return;
  *g_DebugSelectRow = 0;
  // The sound manager lets go of its banks before the registry releases the packs above the
  // resident level.
  Snd_PopBanks(g, g_SoundManager.ptr(), 1, 0);
  CDI_RestoreLevel(g, g_CDI_Registry.ptr(), kSceneSelectLevelResident);
  // The loop index is later passed as the bank number to the play calls, so the loading order has
  // to follow the name table.
  for (s32 c = 0; c < kSoundTestBanks; ++c) {
    const Ptr<const char> name(*g_CommonBankNames[c]);
    // The last bank's file is named differently from the bank, so it has its own string; for banks
    // 3 to 8 the one name serves both.
    if (c >= kFirstLoadedBank) VLM_LoadingScreen_Loop_60Hz(g, c == kLastBank ? k_CommonBankLastFile.ptr() : name);
    Snd_LoadBank(g, g_SoundManager.ptr(), name, *g_CommonBankModes[c]);
  }
  CDI_SaveLevel(g, g_CDI_Registry.ptr(), kSceneSelectLevelScene);
  *g_SoundTestBank = 0;
  *g_SoundTestNumber = 0;
  scene_select_set_state(kSceneSelectStateSoundTest);
}

GAME_BODY(Seq_SoundTestState, void, s32 phase) {
  s32 bank = *g_SoundTestBank;
  // The stored bank indexes several tables below, in drawing as well as in updating, so a value
  // out of range falls back to bank 0.
  if (bank < 0 || bank >= kSoundTestBanks) bank = 0;
  if (phase != kSceneSelectPhaseUpdate) {
    text_page(g, [&] {
      GuestFrame f(g);
      const Ptr<char> line = f.alloc<char>(kSceneSelectLineRoom * 2);
      libc::snprintf(g, line, kSceneSelectLineRoom * 2, line_format(k_SoundTestLines.addr, kSceneSelectLineRoom, 0),
                     *g_CommonBankNames[bank]);
      draw_line(g, line, kSoundX, kBankY);
      libc::snprintf(g, line, kSceneSelectLineRoom * 2, line_format(k_SoundTestLines.addr, kSceneSelectLineRoom, 1),
                     *g_SoundTestNumber);
      draw_line(g, line, kSoundX, kNumberY);
      for (s32 j = 0; j < kSoundTestHelpLines; ++j)
        draw_line(g, line_format(k_SoundTestHelp.addr, kSceneSelectLineRoom, j), kSoundX,
                  static_cast<s16>(kHelpTop + kHelpStep * j));
    });
    return;
  }
  const SelectPad pad = read_pad(g);
  const SndManagerP sm = g_SoundManager.ptr();
  if ((pad.pressed & PAD_TRIANGLE) != 0) {
    Snd_StopAll(g, sm, kStopAll);
    scene_select_set_state(kStateSceneSelect);
    return;
  }
  // Taken before the edits further down, so circle plays the number that was on the page, not one
  // changed in the same update.
  const s32 number = *g_SoundTestNumber;
  if ((pad.pressed & PAD_CIRCLE) != 0) {
    // Stopping first means a new sound replaces the last one instead of mixing with it.
    Snd_StopAll(g, sm, kStopAll);
    if (*g_CommonBankModes[bank] != 0) {
      GuestFrame f(g);
      // The positional call takes pointers, so one zero vector in the frame serves for all three
      // of its vector arguments.
      const Ptr<Vec4> origin = f.alloc<Vec4>();
      *origin = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
      Snd_PlaySeAtObject(g, sm, SndBank<s32>(bank), SndEntry<s32>(number), origin, origin, origin, -1);
    } else {
      Snd_PlaySeParam(g, sm, SndBank<s32>(bank), SndEntry<s32>(number), kSoundTestVolume, SndPan<s32>(kSoundTestPan),
                      SndPitch<s32>(kSoundTestPitch), -1);
    }
  }
  if ((pad.pressed & PAD_CROSS) != 0) Snd_StopAll(g, sm, kStopAll);
  if ((pad.pressed & PAD_SQUARE) != 0) Snd_QueryBank(g, sm, static_cast<u16>(bank));
  if ((pad.pressed & PAD_START) != 0) SndLib_SetQueueFrozen(g, 1);
  if ((pad.pressed & PAD_SELECT) != 0) SndLib_SetQueueFrozen(g, 0);

  // The bank wraps at both ends: from 9 on to 0, and from 0 back to 9.
  if ((pad.repeat & PAD_R) != 0) bank += 1;
  if ((pad.repeat & PAD_L) != 0) bank -= 1;
  if (bank > kSoundTestBanks - 1) bank = 0;
  if (bank < 0) bank = kSoundTestBanks - 1;
  *g_SoundTestBank = bank;

  // A bank whose count is below 1 keeps number 0.
  s32 n = *g_SoundTestNumber;
  if ((pad.repeat & PAD_UP) != 0) n += 1;
  if ((pad.repeat & PAD_DOWN) != 0) n -= 1;
  if ((pad.repeat & PAD_LEFT) != 0) n -= kBigStep;
  if ((pad.repeat & PAD_RIGHT) != 0) n += kBigStep;
  // The count is that of the bank just chosen, so a number too large for it is corrected at once:
  // 85 in bank 7 becomes 0 on moving to bank 8, which has 20.
  const s32 count = bank_count(bank);
  if (n >= count) n = 0;
  if (n < 0) n = count - 1;
  *g_SoundTestNumber = n;
}
