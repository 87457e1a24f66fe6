// The loading screen: the loading loop, the mission title block and the multiplayer rules page.
#include <array>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/game_boot.h"
#include "game/flow/loading/loading.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/libc/libc.h"
#include "game/menu/font/font_service.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/menu/text/text.h"
#include "game/menu/window/window.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/sound/manager/manager.h"
#include "runtime/core/alx.h"

// Blocks the calling thread until the loader has finished a requested archive file. The entry
// function asks for the file, then picks one of three waits: a bare vblank wait while
// g_loadScreenMode is 0, a full frame with the overlay, or a plain frame with the text alone. In a
// full frame the screen's title or rules block is drawn first and the blinking text after it.
// g_loadScreenLine links the two: it restarts at 0 each full frame, the rules page moves it down,
// and the text lands on the line where it stops. Both drawn waits advance the same
// g_loadBlinkPhase.
PROVISIONAL_STRING(k_LoadMissionNumberFormat, "%s %d");
PROVISIONAL_STRING(k_LoadRuleFormat, "%s : %s");
PROVISIONAL_STRING(k_LoadMissionMesFile, "MES_MISSION");
PROVISIONAL_STRING(k_LoadRulesMesFile, "MES_RULES");
PROVISIONAL_VALUE(k_LoadRulesHeaders, std::array<s16, kLoadRulesModes>{820, 821, 822, 823, 824, 825});
PROVISIONAL_VALUE(k_LoadRulesMessages, std::array<s16, kLoadRulesModes>{40, 41, 42, 43, 44, 45});

namespace {

// Chosen values of the screen.
// The text layer's depth: a view-space z the depth-sorted pass orders (only below 0), in front of
// the screen overlay's layers, so that the text shows over them.
constexpr f32 kLoadTextDepth = -35.0f;
constexpr f32 kLoadTextHiddenTicks = 20.0f;  // the text stays invisible this long into a change
constexpr s32 kLoadMaterial = 3, kLoadDepthMode = 6;
constexpr u8 kLoadFont = 3;
constexpr s8 kLoadStyle = 1;
constexpr s16 kLoadTextX = 24;
constexpr s8 kMissionTitleScreen = 12, kSpecialScreen = 22, kMissionResultScreen = 27;
// The order matters as well as the values: screen_block takes entry 0 for special mission 5 and
// entry 1 for special mission 6.
constexpr s32 kLoadingScreenPlainTitleMissions[2] = {24, 25};  // the campaign missions whose load shows no overlay
// The special missions whose loads on screen 22 show the title of campaign mission 24 or 25.
constexpr s8 kSpecialMissionA = 5, kSpecialMissionB = 6;
constexpr s8 kPlayModeCampaign = 0, kLoadingScreenPlayModeMultiplayer = 2;
constexpr s8 kRulesDifficultyLimit = 6;

// Chosen: the title block's fonts, lines and width scale.
constexpr u8 kTitleFonts[3] = {2, 0, 3};
constexpr s16 kTitleY[3] = {84, 108, 140};
constexpr f32 kTitleWidthScale = 1.0f;
constexpr u8 kTitleFontBase = 7;  // Menu_TextWidth counts the fonts from 7
constexpr u32 kTitleNumberColour = 0xC0120800, kTitleShadeColour = 0x32FF7F40, kTitleShadowColour = 0x7F160303,
              kTitleColour = 0xC8120800;
constexpr s32 kTitleNumberLabel = 12;

// The rules' MMES labels.
constexpr s32 kRuleTeamLabel = 830, kRuleTeamValues = 831;
constexpr s32 kRuleTimeLabel = 833, kRuleTimeValues = 834;
constexpr s32 kRule11Label = 847, kRule11Values = 848;
constexpr s32 kRule12Label = 869, kRule12Values = 975;
constexpr s32 kRule3Label = 841, kRule3Values = 842;
constexpr u8 kRule3Shown = 5;

s32 trunc_phase() { return alx_trunc_w_s(*g_loadBlinkPhase); }
// The text shows for the first half of each period: a phase of 130.6 truncates to 130, leaves 50
// and hides it, while 165 leaves 5 and shows it.
bool text_shown() { return trunc_phase() % kLoadBlinkPeriod < kLoadBlinkShown; }

void bind_text_texture(Game g) {
  Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(Res_GetById(g, kLoadTextTexture)), 0);
}

void bind_text_material(Game g) {
  bind_text_texture(g);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kLoadMaterial, kLoadDepthMode);
}

s16 line_y(s32 line) { return static_cast<s16>(16 * line + 16); }

// The campaign index of the configuration's mission.
s32 current_mission(Game g) { return Campaign_FindMission(g, Config_GetMissionId(g, g_Config.ptr())); }

// Takes a campaign index, as current_mission returns it, not the configuration's mission id.
bool plain_title_mission(s32 k) {
  return k == kLoadingScreenPlainTitleMissions[0] || k == kLoadingScreenPlainTitleMissions[1];
}

// The block drawn under the text for the current screen.
void screen_block(Game g, u32 colour) {
  // The cases are tried in order, so a title screen wins over the multiplayer play mode. If none
  // matches, nothing is bound or drawn and g_loadScreenLine stays at 0. Only the rules page moves
  // that line; the mission title uses its own fixed y positions.
  const s8 screen = Nav_GetScreen(g, g_Nav.addr);
  // The special mission the campaign switched to before it asked for screen 22 (the session
  // mode, byte 6, is set only when the screen runs, after its loads).
  const s8 special = g_SessionInfo->special_index;
  if (screen == kMissionTitleScreen) {
    bind_text_material(g);
    Seq_DrawMissionTitle(g, -1);
  } else if (screen == kSpecialScreen && (special == kSpecialMissionA || special == kSpecialMissionB)) {
    bind_text_material(g);
    Seq_DrawMissionTitle(
        g, special == kSpecialMissionA ? kLoadingScreenPlainTitleMissions[0] : kLoadingScreenPlainTitleMissions[1]);
  } else if (Config_GetPlayMode(g, g_Config.ptr()) == kLoadingScreenPlayModeMultiplayer) {
    bind_text_material(g);
    LoadScreen_Draw(g, colour);
  }
}

void full_screen(Game g, ObjectP overlay, Ptr<const char> text) {
  const GfxStateP gfx = g_Gfx.ptr();
  // The shutdown check comes first and can end the loop while the loader is still busy, so
  // returning from here does not prove that the file is in.
  while (VLM_Shutdown_WakeBootThread(g) == 0 && CDI_LoaderBusy(g, 1) != 0) {
    // Must run before the phase and the navigation timer are advanced below, since both add the
    // delta of this pass.
    VLM_FrameTimer_Update_DeltaProducer(g, g_FrameTimer.ptr());
    for (s32 slot : {kGeSlotFrameList, kGeSlotObjects, kGeSlotUpdate}) GeList_CopyFrameContext(g, slot);
    *g_gfxCtxSlot = kGeSlotFrameList;
    Gfx_BeginFrameList(g, gfx);
    Gfx_ResetObjectTable(g, gfx);
    Obj_Send(g, overlay, overlay, MSG_DRAW10, 0);
    // The block and the text share one depth-sorted object, opened after the overlay's first draw
    // message and closed before its second. Gfx_EmitSortedObjects then orders it against the
    // overlay by depth, so this has to be closed before that call.
    Gfx_BeginObject(g, gfx, kLoadTextDepth);
    *g_loadBlinkPhase = *g_loadBlinkPhase + *g_ft_delta_60HzTicks;
    Nav_AddTimer(g, g_Nav.addr, *g_ft_delta_60HzTicks);
    u32 colour = kLoadTextColour;
    *g_loadScreenLine = 0;
    // Called before the blink test and with the unmodified colour, so the block stays steady while
    // the loading text blinks, greys or hides.
    screen_block(g, colour);
    if (text_shown()) {
      // Bound here as well because screen_block binds nothing when no case matches.
      bind_text_material(g);
      if (Menu_OverlayGetMode(g) == kOverlayModeOff) colour = kLoadGrey;
      // Tested after the grey choice so that hiding wins: at timer 12 the colour is 0 even with
      // the overlay mode off, and from 20 on the earlier choice stands.
      if (Nav_GetTimer(g, g_Nav.addr) < kLoadTextHiddenTicks) colour = 0;
      Text_DrawString(g, g_FontSvc.addr, kLoadFont, text, kLoadStyle, kLoadTextX, line_y(*g_loadScreenLine), 0, 0,
                      colour);
    }
    Gfx_EndObject(g, gfx);
    Obj_Send(g, overlay, overlay, MSG_DRAW25, 0);
    // This loop holds up the normal frame loop, so the sound manager gets its tick here, once a
    // pass.
    VLM_Sound_Tick_Milliseconds(g, g_SoundManager.ptr());
    Gfx_EmitSortedObjects(g, gfx, 1);
    VLM_Flip_WaitVBlank_SetFrameBuf(g, gfx, 0);
  }
}

void plain_screen(Game g, Ptr<const char> text) {
  const GfxStateP gfx = g_Gfx.ptr();
  while (VLM_Shutdown_WakeBootThread(g) == 0 && CDI_LoaderBusy(g, 1) != 0) {
    for (s32 slot : {kGeSlotFrameList, kGeSlotUpdate, kGeSlotObjects}) GeList_CopyFrameContext(g, slot);
    *g_gfxCtxSlot = kGeSlotFrameList;
    Gfx_BeginFrameList(g, gfx);
    VLM_FrameTimer_Update_DeltaProducer(g, g_FrameTimer.ptr());
    *g_loadBlinkPhase = *g_loadBlinkPhase + *g_ft_delta_60HzTicks;
    if (text_shown()) {
      bind_text_texture(g);
      Text_DrawString(g, g_FontSvc.addr, kLoadFont, text, kLoadStyle, kLoadTextX, line_y(0), 0, 0, kLoadGrey);
    }
    VLM_Flip_WaitVBlank_SetFrameBuf(g, gfx, 0);
  }
}

// One rules line: "label : value" at the current line.
void rule_line(Game g, Ptr<char> line, s32 label, s32 value, u32 colour) {
  // The buffer is reused for each row. Text beyond 127 characters is cut to leave room for the
  // NUL.
  libc::snprintf(g, line, kLoadLineRoom, k_LoadRuleFormat.ptr(), MMES_String(g, label), MMES_String(g, value));
  Text_DrawString(g, g_FontSvc.addr, kLoadFont, line, kLoadStyle, kLoadTextX, line_y(*g_loadScreenLine), 0, 0, colour);
}

}  // namespace

GAME_BODY(VLM_LoadingScreen_Loop_60Hz, void, Ptr<const char> name) {
  // Waits for the GE to finish the drawing already queued before the load is requested and new
  // frame lists are begun.
  os::sceGeDrawSync(g, 0);
  CDI_RequestLoad(g, g_CDI_Registry.ptr(), name, 0);
  // This path must not touch fonts or messages, which the boot load has not set up yet while the
  // mode is 0. It watches only the loader, not the shutdown state.
  if (*g_loadScreenMode == 0) {
    while (CDI_LoaderBusy(g, 1) != 0) VLM_WaitVBlankIfNotInVBlank(g);
    return;
  }
  ObjectP overlay(Menu_OverlayGet(g));
  const Ptr<const char> text(MMES_String(g, 0));
  if (Nav_GetScreen(g, g_Nav.addr) == kMissionTitleScreen) {
    const s8 left = Nav_GetHistory(g, g_Nav.addr, 0);
    // Drops the overlay when screen 12 was reached from a screen other than 12 or 27 and the
    // mission index is 24 or 25. The plain wait then runs, which draws no title block. Coming from
    // screen 27 with index 24 keeps the overlay and the title.
    if (left != kMissionTitleScreen && left != kMissionResultScreen && plain_title_mission(current_mission(g)))
      overlay = ObjectP();
  }
  if (overlay)
    full_screen(g, overlay, text);
  else
    plain_screen(g, text);
}

GAME_BODY(Seq_DrawMissionTitle, void, s32 index) {
  if (index == -1) index = current_mission(g);
  GuestFrame f(g);
  const Ptr<char> number = f.alloc<char>(kLoadLineRoom);
  // The number comes from the configuration's zero-based mission field, so 4 prints as 5; index
  // selects only the title lines and the description.
  libc::snprintf(g, number, kLoadLineRoom, k_LoadMissionNumberFormat.ptr(), MMES_String(g, kTitleNumberLabel),
                 static_cast<s32>(g_Config->mission) + 1);
  const s32 w = Campaign_GetMissionWord(g, index);
  const Ptr<const char> lines[3] = {number, Ptr<const char>(MMES_String(g, w + 1)),
                                    Ptr<const char>(MMES_String(g, w + 2))};
  s32 widest = 0;
  // All three lines start at one x, taken from the widest, so only that one is truly centred. The
  // number line counts even when the play mode keeps it from being drawn. Fonts 2, 0 and 3 are
  // measured as 9, 7 and 10.
  for (s32 i = 0; i < 3; ++i) {
    const s32 width = Menu_TextWidth(g, static_cast<u8>(kTitleFonts[i] + kTitleFontBase), lines[i], kTitleWidthScale);
    if (width > widest) widest = width;
  }
  // A widest line of 300 gives x 90; one wider than 480 gives a negative x and runs off both
  // sides.
  const s16 x = static_cast<s16>((480 - widest) >> 1);
  const auto draw = [&](s32 i, s16 at, s8 mode, u32 colour) {
    Text_DrawString(g, g_FontSvc.addr, kTitleFonts[i], lines[i], mode, at, kTitleY[i], 0, 0, colour);
  };
  if (Config_GetPlayMode(g, g_Config.ptr()) == kPlayModeCampaign) draw(0, x, 1, kTitleNumberColour);
  // The two passes one pixel to the right go first so that the main title, drawn last at x, lies
  // over them.
  draw(1, static_cast<s16>(x + 1), 1, kTitleShadeColour);
  draw(1, static_cast<s16>(x + 1), 2, kTitleShadowColour);
  draw(1, x, 1, kTitleColour);
  draw(2, x, 1, kTitleNumberColour);
  Menu_ShowMesString(g, k_LoadMissionMesFile.ptr(), Campaign_GetMissionWord2(g, index), 1);
}

GAME_BODY(LoadScreen_Draw, void, u32 colour) {
  // Both early returns leave g_loadScreenLine untouched, so the loading text then stays on the top
  // line.
  if (Config_GetDifficulty(g, g_Config.ptr()) >= kRulesDifficultyLimit) return;
  const Ptr<NetRules> r(NetRules_Get(g));
  const u8 mode = r->mode;
  // Guards both tables below, which are indexed by mode; the field is unsigned, so an upper bound
  // is enough.
  if (mode >= kLoadRulesModes) return;  // no header or description for it: nothing drawn
  Text_DrawString(g, g_FontSvc.addr, kLoadFont, Ptr<const char>(MMES_String(g, *k_LoadRulesHeaders[mode])), kLoadStyle,
                  kLoadTextX, line_y(*g_loadScreenLine), 0, 0, colour);
  *g_loadScreenLine = *g_loadScreenLine + 2;
  GuestFrame f(g);
  const Ptr<char> line = f.alloc<char>(kLoadLineRoom);
  const auto next = [&](s32 n) { *g_loadScreenLine = *g_loadScreenLine + n; };
  // Each value's text is found by adding the option to the first value label, so those messages
  // must stay consecutive: time option 2 reads label 836.
  rule_line(g, line, kRuleTeamLabel, kRuleTeamValues + r->team, colour);
  next(1);
  rule_line(g, line, kRuleTimeLabel, kRuleTimeValues + r->time_option, colour);
  next(1);
  if (mode == 4 || mode == 5) {
    rule_line(g, line, kRule11Label, kRule11Values + r->option11, colour);
    next(1);
  } else if (mode == 1) {
    rule_line(g, line, kRule12Label, kRule12Values + r->option12, colour);
    next(1);
  }
  if (r->option3 < kRule3Shown) {
    rule_line(g, line, kRule3Label, kRule3Values + r->option3, colour);
    next(2);
  } else {
    next(1);
  }
  Menu_ShowMesString(g, k_LoadRulesMesFile.ptr(), *k_LoadRulesMessages[mode], 1);
}
