// The name steps of the profile flow and the panel that shows both names while they are typed:
// a frame that grows and shrinks, the two rows with a blinking cursor on the row being edited.
#include <array>

#include "game/engine/input/input.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/text/utf.h"
#include "game/flow/respack/respack.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/libc/libc.h"
#include "game/menu/font/font_service.h"
#include "game/menu/message/message.h"
#include "game/menu/message/message_window.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/window/window.h"
#include "game/menu/window/window_draw.h"
#include "game/save/name_entry.h"
#include "game/save/profile_flow.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

PROVISIONAL_STRING(k_ProfilePanelPack, "name_panel");
// Corners as x0, y0, x1, y1. The first rectangle lies behind the whole panel; the second marks the
// long-name row, and draw_panel moves it down for the short-name row.
PROVISIONAL_VALUE(k_ProfilePanelRects, std::array<std::array<f32, 4>, 2>{
                                           {{132.0f, 80.0f, 348.0f, 158.0f}, {140.0f, 104.0f, 340.0f, 126.0f}}});
PROVISIONAL_VALUE(k_ProfilePanelColours, std::array<Vec4, 2>{{{0.07f, 0.03f, 0.0f, 0.78f}, {0.5f, 0.5f, 0.5f, 0.5f}}});

namespace {
constexpr s32 kMesPrompt = 5472, kMesLongName = 5473, kMesShortName = 5474, kMesRefused = 5513;
constexpr s32 kMesLongDesc = 5509, kMesShortDesc = 5510;
constexpr s32 kOskInputType = 9;
constexpr s32 kLabelTitle = 715, kLabelLong = 713, kLabelShort = 714;
constexpr s32 kPanelTexture = 80, kNamePanelFontTexture = 70, kPanelEntry = 4, kCursorEntry = 8;
constexpr u32 kNamePanelPanelColour = 0xc8120800, kCursorColour = 0xc0000000, kTitleColour = 0xc0ffffff;
constexpr s16 kCursorRowStep = 24;
// Counted in draws of the fully open panel: visible for counts 0 to 29 of each 60, hidden for 30
// to 59.
constexpr s32 kBlinkPeriod = 60, kBlinkVisible = 30;
constexpr s16 kFrame[4] = {135, 83, 344, 155};
constexpr u32 kNamePanelNameUtf8 = 64, kRowBytes = 128;

bool name_panel_confirm(Game g) { return Input_IsConfirmPressed(g, 1) != 0; }
bool name_panel_back(Game g) { return Input_IsBackPressed(g, 1) != 0; }
void name_panel_show(Game g, s32 message) { Menu_ShowMesString(g, k_SaveMesSource.ptr(), message, 1); }
void name_panel_go(Game g, StepMachineP m, u32 step) { Step_Goto(g, m, step); }
// Kept in a flow word because the name steps hand the panel's state on to one another, while the
// step words serve the current step alone.
Ptr<s32> panel_state(StepMachineP m) { return Ptr<s32>(m.at(&StepMachine::flow_a).addr() + 4 * kProfilePanelState); }
// Step word 0: 1 when the check step refused its name; in the close step, 1 once the panel has
// closed.
Ptr<s32> step_word0(StepMachineP m) { return Ptr<s32>(m.at(&StepMachine::step_words).addr()); }
// check_name only ever sets this word, so it relies on finding 0 there when the step starts.
Ptr<s32> refused(StepMachineP m) { return step_word0(m); }

// The keyboard over a name: its description, the name as the initial text, the output buffer.
void open_keyboard(Game g, s32 description, u32 name, s32 length) {
  // The length passed on counts UTF-16 units with the terminator. The keyboard writes to a buffer
  // of its own, not over the name, so a cancelled entry leaves the earlier name as it was.
  profile_decode_message(g, description, g_ProfileOskDesc.ptr().begin(), 128);
  OskReq_SetDescription(g, g_OskReq.ptr(), 0, g_ProfileOskDesc.addr);
  OskReq_SetInitialText(g, g_OskReq.ptr(), 0, name);
  OskReq_SetOutputBuffer(g, g_OskReq.ptr(), 0, length, g_ProfileOskOut.addr);
  SysDlg_OskOpen(g, g_OskReq.ptr(), kOskInputType);
}

// A name step: the keyboard on the first frame, then its answer: 0 takes the text.
void enter_name(Game g, StepMachineP m, s32 description, u32 name, s32 length, u32 accepted, u32 cancelled) {
  // The first update only opens the keyboard; its result is asked for from the second update on.
  if (m->counter == 1) {
    open_keyboard(g, description, name, length);
    return;
  }
  const s32 r = SysDlg_OskGetResult(g, g_OskReq.ptr());
  // -1 means the keyboard is still up. Any result other than 0 and -1 counts as cancelled.
  if (r == -1) return;
  if (r == 0) {
    // Two bytes for each UTF-16 unit; length already includes the terminator.
    libc::memcpy(g, Ptr<void>(name), g_ProfileOskOut.ptr(), 2 * static_cast<u32>(length));
    name_panel_go(g, m, accepted);
  } else {
    name_panel_go(g, m, cancelled);
  }
}

// A check step: the filter on the first frame; a refused name waits for back, an accepted one
// for confirm (on) or back.
void check_name(Game g, StepMachineP m, s32 pass, u32 name, s32 accepted_state, s32 message, u32 retype, u32 next,
                u32 previous) {
  // Passes other than the update only choose the message: the refusal once the filter has said no,
  // otherwise the step's own question.
  if (pass != kStepUpdate) {
    name_panel_show(g, *refused(m) != 0 ? kMesRefused : message);
    return;
  }
  // The filter runs once per visit. Only an accepted name moves the panel on to accepted_state, so
  // after a refusal the highlight stays on the row that has to be typed again.
  if (m->counter == 1) {
    if (Name_CheckWords(g, name) != 0) {
      *panel_state(m) = accepted_state;
    } else {
      *refused(m) = 1;
    }
  }
  // Confirm does nothing for a refused name; the only way on is back to the keyboard, which opens
  // with the refused text for editing.
  if (*refused(m) != 0) {
    if (name_panel_back(g)) name_panel_go(g, m, retype);
  } else {
    if (name_panel_confirm(g)) name_panel_go(g, m, next);
    if (name_panel_back(g)) name_panel_go(g, m, previous);
  }
}

void name_panel_menu_sound(Game g, u32 id) {
  Snd_PlayMenuSe(g, g_SoundManager.ptr(), SndBank<s32>(0), SndEntry<s32>(static_cast<s32>(id)));
}

void update_panel(Game g, StepMachineP m) {
  const Ptr<f32> open = g_ProfilePanelOpen.ptr();
  // Moves the panel one update further. Opening and closing change the size word by
  // kProfilePanelStep; the states that show a row, and the one without a row, fall to the default
  // and stay until a step changes them.
  switch (*panel_state(m)) {
    case kPanelClosed:
      *open = 0.0f;
      *panel_state(m) = kPanelOpening;
      break;
    case kPanelOpening:
      // The size is exactly 0 only on the first opening update, so the sound plays once.
      if (*open == 0.0f) name_panel_menu_sound(g, kSndMenuOpen);
      *open = *open + kProfilePanelStep;
      // The clamp gives the exact maximum, which the equality tests here and in the closing case
      // depend on; without it the sum could step past the maximum and the long row would never be
      // reached.
      if (!(*open < kProfilePanelMax)) *open = kProfilePanelMax;
      if (*open == kProfilePanelMax) *panel_state(m) = kPanelLongRow;
      break;
    case kPanelClosing:
      if (*open == kProfilePanelMax) name_panel_menu_sound(g, kSndMenuClose);
      *open = *open - kProfilePanelStep;
      if (!(*open > 0.0f)) *open = 0.0f;
      // Profile_CloseStep waits for this word. The state stays at closing until
      // Save_ProfileNameStep sets it to closed. If the size is already 0 when closing starts, this
      // happens on the first update and without a sound.
      if (*open == 0.0f) *step_word0(m) = 1;
      break;
    default: break;
  }
}

// "<label><name>" in the game's 8-bit text.
Ptr<char> name_row(Game g, GuestFrame& frame, s32 label, u32 wide) {
  // Both buffers come from the caller's frame, so the returned row stays valid until draw_panel
  // ends. A frame opened here would free it on return.
  const Ptr<char> name = frame.alloc<char>(kNamePanelNameUtf8), row = frame.alloc<char>(kRowBytes);
  libc::memset(g, name, 0, kNamePanelNameUtf8);
  Utf_Utf16ToUtf8(g, name, kNamePanelNameUtf8, Ptr<const void>(wide));
  // The name has to be in 8-bit text before the label's text takes it in.
  Save_ConvertNameToLatin(g, name.addr());
  save_hdr<SaveHdrOp::GetText, kSaveHdrProfile>(g, label, row, name);
  return row;
}

void draw_panel(Game g, StepMachineP m) {
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
  Gfx_BindTexture(g, g_Gfx.ptr(), kNoTexture, 0);
  const s32 state = *panel_state(m);
  // While the size changes only the frame is drawn, scaled by the size word; names, highlight and
  // cursor wait for the full panel.
  if (state == kPanelClosed || state == kPanelOpening || state == kPanelClosing) {
    save_hdr<SaveHdrOp::DrawIconLerp, kSaveHdrProfile>(g, kFrame[0], kFrame[1], kFrame[2], kFrame[3],
                                                       *g_ProfilePanelOpen);
    return;
  }
  // -1 means that no row is being edited: neither highlight nor cursor is drawn.
  const s32 row = state == kPanelLongRow ? 0 : state == kPanelShortRow ? 1 : -1;
  GuestFrame frame(g);
  const Ptr<f32> rect(k_ProfilePanelRects.addr);
  const Ptr<Vec4> colours(k_ProfilePanelColours.addr);
  Sprite_DrawRect(g, g_Gfx.ptr(), rect, colours, Ptr<const f32>{});
  if (row >= 0) {
    const Ptr<f32> moved = frame.alloc<f32>(4);
    const f32 dy = static_cast<f32>(row) * kProfilePanelRowHeight;
    // Odd places hold the y values. For the short row 104 and 126 both move down by one row
    // height, while 140 and 340 stay.
    for (s32 i = 0; i < 4; ++i) moved[i] = rect[4 + i] + (i % 2 == 1 ? dy : 0.0f);
    Sprite_DrawRect(g, g_Gfx.ptr(), moved, colours + 1, Ptr<const f32>{});
  }

  const ResPackViewP view = frame.alloc<ResPackView>();
  ResTable_Init(g, view);
  ResTable_Bind(g, view, Res_GetByName(g, k_ProfilePanelPack.ptr()));
  Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(Res_GetById(g, kPanelTexture)), 0);
  GeList_PutWord(g, ge_current_list(), kSaveVertexType);
  GeList_SetColor(g, ge_current_list(), kNamePanelPanelColour);
  Text_SpriteDrawDefault(g, view, kPanelEntry, -1);

  // The count goes up even when no row is edited, so the cursor does not restart its blink when a
  // row is selected. The sum is made unsigned because signed overflow is undefined.
  const s32 blink = *g_ProfilePanelBlink;
  *g_ProfilePanelBlink = static_cast<s32>(static_cast<u32>(blink) + 1);
  // A count of 65 leaves 5 and shows the cursor; 95 leaves 35 and hides it.
  if (guest_rem(g, blink, kBlinkPeriod) < kBlinkVisible && row >= 0) {
    GeList_SetColor(g, ge_current_list(), kCursorColour);
    Text_SpriteDraw(g, view, kCursorEntry, 0, static_cast<s16>(kCursorRowStep * row), -1, kProfilePanelMax, 0);
  }

  Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(Res_GetById(g, kNamePanelFontTexture)), 0);
  const Ptr<char> long_row = name_row(g, frame, kLabelLong, g_ProfileLongName.addr);
  const Ptr<char> short_row = name_row(g, frame, kLabelShort, g_ProfileShortName.addr);
  // The title passes a label number where the two rows pass the address of a finished text.
  save_hdr<SaveHdrOp::DrawText, kSaveHdrProfile>(g, view.addr(), 5, kLabelTitle, 1, 0, 0, 0, 0, kTitleColour);
  save_hdr<SaveHdrOp::DrawText, kSaveHdrProfile>(g, view.addr(), 6, long_row.addr(), 1, 0, 0, 0, 0,
                                                 kNamePanelPanelColour);
  save_hdr<SaveHdrOp::DrawText, kSaveHdrProfile>(g, view.addr(), 7, short_row.addr(), 1, 0, 0, 0, 0,
                                                 kNamePanelPanelColour);
  ResTable_Construct(g, view);
}
}  // namespace

GAME_BODY(Save_ProfileDraw, void, StepMachineP machine, u32 pass) {
  // Pass 0 moves the panel and any other pass draws it. The name steps and Profile_CloseStep make
  // the update calls, Save_ProfileFlowRun the draw call, so during the icon load and the save the
  // panel stands still but is still drawn.
  if (pass == 0) {
    update_panel(g, machine);
  } else {
    draw_panel(g, machine);
  }
}

// Each name step runs the panel's opening and closing after its own update.
GAME_BODY(Profile_NamePromptStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) {
    name_panel_show(g, kMesPrompt);
    return;
  }
  // Coming back from a later step, the highlight returns to the long name. On the first visit the
  // state is closed and must stay so, or the panel would appear without its opening.
  if (machine->counter == 1 && *panel_state(machine) != kPanelClosed) *panel_state(machine) = kPanelLongRow;
  if (name_panel_confirm(g)) name_panel_go(g, machine, SAVE_STEP(Profile_EnterLongNameStep));
  if (name_panel_back(g)) name_panel_go(g, machine, SAVE_STEP(Profile_CloseStep));
  Save_ProfileDraw(g, machine, 0);
}

GAME_BODY(Profile_EnterLongNameStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  // A taken name goes on to its check; cancelling returns to the prompt.
  enter_name(g, machine, kMesLongDesc, g_ProfileLongName.addr, kProfileLongChars + 1,
             SAVE_STEP(Profile_CheckLongNameStep), SAVE_STEP(Profile_NamePromptStep));
  Save_ProfileDraw(g, machine, 0);
}

GAME_BODY(Profile_CheckLongNameStep, void, StepMachineP machine, s32 pass) {
  // Accepting the long name lights the short row, as that name is typed next. Coming back here
  // from the short name runs the filter again and so lights that row again.
  check_name(g, machine, pass, g_ProfileLongName.addr, kPanelShortRow, kMesLongName,
             SAVE_STEP(Profile_EnterLongNameStep), SAVE_STEP(Profile_EnterShortNameStep),
             SAVE_STEP(Profile_NamePromptStep));
  if (pass == kStepUpdate) Save_ProfileDraw(g, machine, 0);
}

GAME_BODY(Profile_EnterShortNameStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  // Cancelling leads back to the check of the long name, from where another back reaches the
  // prompt.
  enter_name(g, machine, kMesShortDesc, g_ProfileShortName.addr, kProfileShortChars + 1,
             SAVE_STEP(Profile_CheckShortNameStep), SAVE_STEP(Profile_CheckLongNameStep));
  Save_ProfileDraw(g, machine, 0);
}

GAME_BODY(Profile_CheckShortNameStep, void, StepMachineP machine, s32 pass) {
  // With both names accepted no row stays lit, and confirm leaves the name steps for the icon load
  // that comes before the save.
  check_name(g, machine, pass, g_ProfileShortName.addr, kPanelNoRow, kMesShortName,
             SAVE_STEP(Profile_EnterShortNameStep), SAVE_STEP(Profile_LoadIconsStep),
             SAVE_STEP(Profile_CheckLongNameStep));
  if (pass == kStepUpdate) Save_ProfileDraw(g, machine, 0);
}
