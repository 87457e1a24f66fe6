// The three-slot chooser of the game save and the shop: a growing frame, the slots of a
// progress block with their contents, a cursor, the overwrite, load and leave questions, and a
// shrinking frame. Its state lives in the caller's machine words and two globals.
#include "game/engine/input/input.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/respack/respack.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/menu/font/font_service.h"
#include "game/menu/message/message_window.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/text/text.h"
#include "game/menu/window/window.h"
#include "game/menu/window/window_draw.h"
#include "game/mission/mission.h"
#include "game/save/save.h"
#include "game/save/save_dialog_highlight.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

// SaveDlg_Run has two passes: pass 0 moves the dialog's state one step, and any other pass draws
// from the same words without changing them. The path runs from start through opening to choosing;
// from there a confirm leads to the question for the slot and a back press to the leave question.
// The result word tells the caller how it ended: confirmed comes straight from the confirming
// state, without the shrinking frame, while closed comes only after it. The slots shown are those
// of the block behind g_SaveDlgProgress.
PROVISIONAL_STRING(k_SaveDlgPackName, "save_dialog");

namespace {
constexpr u32 kSaveDialogPanelColour = 0xc8120800, kCursorRowColour = 0xff7f7f7f;
constexpr s32 kMesChooseSave = 5518, kMesChooseLoad = 5533, kSaveDialogMesOverwrite = 5519, kMesLoadSlot = 5534;
constexpr s32 kLabelSlot = 718, kLabelEmpty = 722, kLabelNoData = 611, kLabelNoStage = 737;
constexpr s32 kLabelStage = 727, kLabelRank = 32;
constexpr s32 kDialogTexture = 80, kSaveDialogFontTexture = 70;
constexpr u32 kStageListBytes = 20;

// The dialog's words in the caller's machine.
struct Dialog {
  // The members are pointers into the machine, in word groups at bytes 4 and 20, so a Dialog
  // passed by value still writes the caller's state.
  explicit Dialog(StepMachineP m)
      : result(m.addr() + 4 + 4 * kDlgResult),
        message(m.addr() + 4 + 4 * kDlgMessage),
        mode(m.addr() + 20 + 4 * kDlgMode),
        state(m.addr() + 20 + 4 * kDlgState),
        cursor(m.addr() + 20 + 4 * kDlgCursor) {}
  Ptr<s32> result, message, mode, state, cursor;
};

SaveImageP save_dialog_progress() { return SaveImageP(*g_SaveDlgProgress); }
// Bit n stands for slot n: a mask of 5 means slots 0 and 2 are used. The & 31 keeps the shift
// defined for any slot number.
bool slot_used(s32 slot) { return ((save_dialog_progress()->used_slots >> (static_cast<u32>(slot) & 31)) & 1) != 0; }
bool save_dialog_confirm(Game g) { return Input_IsConfirmPressed(g, 1) != 0; }
bool save_dialog_back(Game g) { return Input_IsBackPressed(g, 1) != 0; }

void save_dialog_menu_sound(Game g, u32 id) {
  Snd_PlayMenuSe(g, g_SoundManager.ptr(), SndBank<s32>(0), SndEntry<s32>(static_cast<s32>(id)));
}
void cursor_sound(Game g) { Sfx_Trigger(g, g_SoundManager.ptr(), kSndCursor, Ptr<const Vec4>{}, 0, 0); }
bool pad_pressed(Game g, u32 bit) {
  const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{});
  return (pad->pressed & Input_GetMask(g, g_Input.ptr()) & bit) != 0;
}

// One step past either end is folded back: up from 0 gives -1 and then 2, down from 2 gives 3 and
// then 0. A single correction is enough only because the cursor enters within 0 to 2, which the
// start state sees to.
void choose(Game g, Dialog d) {
  if (pad_pressed(g, PAD_UP)) {
    *d.cursor = *d.cursor - 1;
    cursor_sound(g);
    if (*d.cursor < 0) *d.cursor = *d.cursor + 3;
  }
  if (pad_pressed(g, PAD_DOWN)) {
    *d.cursor = *d.cursor + 1;
    cursor_sound(g);
    if (*d.cursor > 2) *d.cursor = *d.cursor - 3;
  }
  if (save_dialog_confirm(g)) *d.state = kDlgConfirming;
  // Tested after confirm, so back wins when both are pressed.
  if (save_dialog_back(g)) *d.state = kDlgLeaving;
  *d.message = *d.mode == kDlgModeSave ? kMesChooseSave : kMesChooseLoad;
}

// Saving to an empty slot asks nothing and is confirmed on the first update in this state; a used
// one waits on the overwrite question. Either way only the result word is set, and the write
// itself is left to the caller.
void confirm_slot(Game g, Dialog d) {
  const bool used = slot_used(*d.cursor);
  if (*d.mode == kDlgModeSave) {
    if (!used) {
      *d.result = kDlgResultConfirmed;
      return;
    }
    *d.message = kSaveDialogMesOverwrite;
  } else if (*d.mode == kDlgModeLoad) {
    if (!used) {
      *d.state = kDlgChoosing;  // an empty slot cannot be loaded
      return;
    }
    *d.message = kMesLoadSlot + *d.cursor;
  } else {
    return;
  }
  if (save_dialog_confirm(g)) *d.result = kDlgResultConfirmed;
  if (save_dialog_back(g)) *d.state = kDlgChoosing;
}

void update(Game g, Dialog d) {
  switch (*d.state) {
    case kDlgStart:
      *g_SaveDlgOpen = 0.0f;
      *d.state = kDlgOpening;
      // The callers start the cursor at the current slot of the progress, a byte of the save
      // file; one outside the three slots would name no slot (and the game save would write its
      // record past the progress block), so the dialog opens on slot 0 then.
      if (*d.cursor < 0 || *d.cursor > 2) *d.cursor = 0;
      break;
    case kDlgOpening:
      // The ratio is 0 only on the first opening update, before the step is added, so the sound
      // plays once.
      if (*g_SaveDlgOpen == 0.0f) save_dialog_menu_sound(g, kSndMenuOpen);
      *g_SaveDlgOpen = *g_SaveDlgOpen + kSaveDlgOpenStep;
      // The clamp stores the maximum itself, so the equality test below is exact whatever rounding
      // the steps add up.
      if (!(*g_SaveDlgOpen < kSaveDlgOpenMax)) *g_SaveDlgOpen = kSaveDlgOpenMax;
      if (*g_SaveDlgOpen == kSaveDlgOpenMax) *d.state = kDlgChoosing;
      break;
    case kDlgChoosing: choose(g, d); break;
    case kDlgConfirming: confirm_slot(g, d); break;
    case kDlgLeaving:
      if (*d.mode == kDlgModeSave) *d.message = kMesQuitSave;
      if (*d.mode == kDlgModeLoad) *d.message = kMesQuitLoad;
      if (save_dialog_confirm(g)) *d.state = kDlgClosing;
      if (save_dialog_back(g)) *d.state = kDlgChoosing;
      break;
    case kDlgClosing:
      if (*g_SaveDlgOpen == kSaveDlgOpenMax) save_dialog_menu_sound(g, kSndMenuClose);
      *g_SaveDlgOpen = *g_SaveDlgOpen - kSaveDlgOpenStep;
      if (!(*g_SaveDlgOpen > 0.0f)) *g_SaveDlgOpen = 0.0f;
      if (*g_SaveDlgOpen == 0.0f) *d.result = kDlgResultClosed;
      break;
    default: break;
  }
}

// The last value of a slot's stage list before its -1 (or its 20th); -1 when the list is empty.
s32 last_stage(Ptr<const s8> list) {
  s32 last = -1;
  // The count is tested before the byte is read, so a full list without -1 stops after 20 bytes. A
  // list of 0, 3, -1 gives 3.
  for (u32 i = 0; i < kStageListBytes && list[static_cast<s32>(i)] != -1; ++i) last = list[static_cast<s32>(i)];
  return last;
}

void text(Game g, ResPackViewP view, s32 record, u32 label, s16 x, s16 y, u32 colour) {
  save_hdr<SaveHdrOp::DrawText, kSaveHdrDialog>(g, view.addr(), record, label, 1, x, y, 0, 0, colour);
}

// Pack records 1 to 7 place one row: 1 the slot name, 2, 4 and 6 the fixed captions, 3, 5 and 7
// the values for stage, play time and rank. Every slot uses the same records, moved down by dy.
void draw_slot(Game g, ResPackViewP view, s32 slot, s32 cursor, Ptr<char> time) {
  const s16 dy = static_cast<s16>(kSaveDlgRowStep * slot);
  const u32 row = slot == cursor ? kCursorRowColour : kSaveDialogPanelColour;
  text(g, view, 1, static_cast<u32>(kLabelSlot + slot), 0, dy, row);
  text(g, view, 2, 723, 0, dy, kSaveDialogPanelColour);
  text(g, view, 4, 724, 0, dy, kSaveDialogPanelColour);
  text(g, view, 6, 726, 0, dy, kSaveDialogPanelColour);
  if (slot_used(slot)) {
    const u32 record =
        save_dialog_progress().at(&SaveImage::slots).addr() + kSaveSlotRecordBytes * static_cast<u32>(slot);
    const Ptr<const s8> stages(record + 8);
    const s32 last = last_stage(stages);
    // A list ending in stage 3 gives label 730. An empty list would give 726, a caption's label,
    // so it is told apart first.
    text(g, view, 3, static_cast<u32>(stages[0] == -1 ? kLabelNoStage : kLabelStage + last), 0, dy,
         kSaveDialogPanelColour);
    save_hdr<SaveHdrOp::FormatPlayTime, kSaveHdrDialog>(g, time, Ptr<const u32>(record)[0]);
    text(g, view, 5, time.addr(), 0, dy, kSaveDialogPanelColour);
    // A rank byte below -32 names no label: nothing is drawn rather than reading a string
    // from the address the sum would make.
    const s32 rank = kLabelRank + Ptr<const s8>(record)[6];
    if (rank >= 0) text(g, view, 7, static_cast<u32>(rank), 0, dy, kSaveDialogPanelColour);
  } else {
    const Ptr<const char> name(MMES_String(g, kLabelSlot + slot));
    // The empty label shares record 1 with the slot name, so it is moved right by the name's
    // measured width plus 8.
    const s16 x = static_cast<s16>(Text_MeasureWidth(g, g_FontSvc.addr, 1, name) + 8);
    text(g, view, 1, kLabelEmpty, x, dy, row);
    for (const s32 record : {3, 5, 7}) text(g, view, record, kLabelNoData, 0, dy, kSaveDialogPanelColour);
  }
}

void draw(Game g, Dialog d) {
  if (*d.mode == kDlgModeHidden) return;
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
  Gfx_BindTexture(g, g_Gfx.ptr(), kNoTexture, 0);
  const s32 state = *d.state;
  if (state == kDlgStart || state == kDlgOpening || state == kDlgClosing) {
    save_hdr<SaveHdrOp::DrawIconLerp, kSaveHdrDialog>(g, kSaveDlgFrame[0], kSaveDlgFrame[1], kSaveDlgFrame[2],
                                                      kSaveDlgFrame[3], *g_SaveDlgOpen);
    return;
  }
  if (state == kDlgOutOfSight) return;

  // Drawn before the pack's texture is bound, as its rectangles are plain colour, and before the
  // text so that it lies behind.
  save_dialog_highlight(g, *d.cursor);
  GuestFrame frame(g);
  const ResPackViewP view = frame.alloc<ResPackView>();
  ResTable_Init(g, view);
  ResTable_Bind(g, view, Res_GetByName(g, k_SaveDlgPackName.ptr()));
  Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(Res_GetById(g, kDialogTexture)), 0);
  GeList_PutWord(g, ge_current_list(), kSaveVertexType);
  GeList_SetColor(g, ge_current_list(), kSaveDialogPanelColour);
  Text_SpriteDrawDefault(g, view, 0, -1);
  Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(Res_GetById(g, kSaveDialogFontTexture)), 0);
  const Ptr<char> time = frame.alloc<char>(32);
  for (s32 slot = 0; slot < 3; ++slot) draw_slot(g, view, slot, *d.cursor, time);
  // In spite of its name this ends the use of the view, so it follows the last text drawn from it.
  ResTable_Construct(g, view);
  if (*d.message != 0) Menu_ShowMesString(g, k_SaveMesSource.ptr(), *d.message, 1);
}
}  // namespace

GAME_BODY(SaveDlg_Run, void, StepMachineP machine, u32 pass) {
  const Dialog d(machine);
  if (pass == 0) {
    update(g, d);
  } else {
    draw(g, d);
  }
}
