// The title, notice and mode-select screens, and the fade-and-route step they share.
#include "game/frontend/title_screens.h"

#include <array>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/music/music.h"
#include "game/frontend/title_kit.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/hud/hud.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/text/text.h"
#include "game/mission/campaign/campaign.h"
#include "game/save/save.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

// Z is in front of the camera (negative): the title's object is emitted after the overlay's
// layers, whose depths lie behind the camera and sort farthest. Its shadow pass sets no vertex type and draws
// with the type the draw before it left: after the overlay's top layer the sprite type, where
// first in the 2-D part it would be the clear's (colour and position, no texture coordinates).
PROVISIONAL_VALUE(k_TitleShape, TitleShape{30.0f, 30.0f, 300.0f, 480.0f, 272.0f, -30.0f});
// One entry for each page, read by the notice's update step during the hold phase only.
PROVISIONAL_VALUE(k_NoticePages,
                  std::array<NoticePage, kNoticePages>{{{1, 0, 120}, {1, 0, 120}, {0, 0, 90}, {1, 0, 150}}});
// Texture resources: each name carries the texture kind fragment ("_T") the registry files it by.
PROVISIONAL_VALUE(k_NoticeTextureNames, std::array<std::array<char, 16>, kNoticePages>{
                                            {{"NOTE_BACK_T"}, {"NOTE_PANEL_T"}, {"NOTE_LOGO_T"}, {"NOTE_TEXT_T"}}});
// The pictures' tint is half: the sprite material doubles the texture's colour, so that half
// shows the picture as it is (a tint of 1 washes it out to white).
PROVISIONAL_VALUE(k_NoticeShape, NoticeShape{30.0f,
                                             {{480.0f, 272.0f, 1.0f, 1.0f / 30.0f, 0.5f},
                                              {480.0f, 272.0f, 1.0f, 1.0f / 30.0f, 0.5f},
                                              {480.0f, 272.0f, 1.0f, 1.0f / 30.0f, 0.5f},
                                              {480.0f, 272.0f, 1.0f, 1.0f / 30.0f, 0.5f}}});
// Carries a confirmation from the update to the draw: mode_input sets it to 0, and mode_draw
// passes it to the list once and puts the idle value back.
PROVISIONAL_VALUE(g_ModeSelectTrigger, s32{kModeTriggerIdle});
// Campaign, then the screens the create step pairs with choices 1 to 6.
PROVISIONAL_VALUE(k_ModeTargets, std::array<u32, kModeChoices>{8, 15, 14, 16, 17, 18, 29});
PROVISIONAL_VALUE(k_ModeHelp, std::array<s16, kModeChoices>{0, 1, 2, 3, 4, 5, 6});
PROVISIONAL_STRING(k_ModeHelpName, "help_mode");
PROVISIONAL_VALUE(k_ModeSelectShape, ModeSelectShape{30.0f, 30.0f, 29.0f, 1.0f, 1.0f});

namespace {

constexpr u8 kMaterialSprite = 2, kMaterialShade = 3, kDepthMode = 6;
constexpr u32 kTitleScreensVtypeSpriteWord = 0x12800102, kTitleScreensVtypeColourWord = 0x1280011E;
constexpr s32 kTitleScreensAllPictures = -1;

// Player 0's pad words ANDed with the input enable mask.
PadRecord pad(Game g) {
  // Works on a copy, so the masking leaves the input system's own record as it was.
  PadRecord p = *Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{});
  const u32 mask = Input_GetMask(g, g_Input.ptr());
  p.held &= mask;
  p.pressed &= mask;
  p.repeat &= mask;
  return p;
}

void request(Game g, s8 screen, NavRequestP args = NavRequestP{}) { Nav_Request(g, g_Nav.addr, screen, args); }

// The early returns in the drawing code only leave the callable, so the object opened here is
// still closed.
template <typename F>
void in_sub_list(Game g, f32 depth, F draw) {
  Gfx_BeginObject(g, g_Gfx.ptr(), depth);
  draw();
  Gfx_EndObject(g, g_Gfx.ptr());
}

// Plain fills leave u and v at 0; pictures pass their width and height there.
void rect(Game g, f32 w, f32 h, const Vec4& colour, f32 u = 0.0f, f32 v = 0.0f) { front_rect(g, w, h, colour, u, v); }

void texturing_off(Game g) { Gfx_BindTexture(g, g_Gfx.ptr(), kTextureOff, 0); }

void title_screens_set_colour(Game g, u32 colour) {
  *g_FrameBaseColor = colour;
  GeList_SetColor(g, ge_current_list(), colour);
}

}  // namespace

// ---- the route step and the title -------------------------------------------------------------

GAME_BODY(Front_InitRoute, void, FrontRouteRecordP r, u16 frames) {
  // The route step does not touch this timer; the title's handler counts it down.
  r->timer = frames;
  r->fade = 0.0f;
  r->fadeState = kRouteFadeIn;
}

// The fade is kept in ticks. It climbs to the cap and rests in the shown state until the caller
// sets kRouteFadeOut; then it runs down and asks for `next`. A fade-out begun during the fade-in
// starts from the value reached so far.
GAME_BODY(Front_RouteScreen, void, FrontRouteRecordP r, u8 next) {
  const f32 cap = k_TitleShape->route_fade;
  switch (r->fadeState) {
    case kRouteFadeIn:
      r->fade = r->fade + *g_ft_delta_60HzTicks;
      if (cap <= r->fade) {
        // Clamping keeps a long frame from pushing the drawn alpha above full or lengthening the
        // later fade-out.
        r->fade = cap;
        r->fadeState = kRouteShown;
      }
      break;
    case kRouteFadeOut:
      r->fade = r->fade - *g_ft_delta_60HzTicks;
      // Below 0 only; the request repeats while the state stays, and the navigation drops it.
      if (r->fade < 0.0f) {
        r->fade = 0.0f;
        request(g, static_cast<s8>(next));
      }
      break;
    default: break;
  }
}

GAME_BODY(Title_ScreenHandler, void, ObjectP o, u8 msg, u32) {
  const FrontRouteRecordP r = object_work<FrontRouteRecord>(o);
  const TitleShape k = *k_TitleShape;
  switch (msg) {
    case MSG_CREATE:
      Title_LoadSheet(g);
      Front_InitRoute(g, r, kTitleTimeout);
      Menu_OverlaySetMode(g, 5);
      break;
    case MSG_UPDATE:
      // Counts updates, not elapsed ticks, unlike the fades, which add the frame delta.
      r->timer = r->timer - 1;
      if (r->timer < 1) {
        // The time-out: no pad, no route step; the attract movie, then the notice.
        if (r->timer == kTitleAttractAt) {
          // The timer drops by one each update, so the equality holds on a single update and the
          // movie is requested once.
          GuestFrame frame(g);
          const NavRequestP args = frame.alloc<NavRequest>();
          Nav_ClearRequest(g, args);
          args->presence = 6;
          args->arg_b = kScreenNotice;
          args->arg_c = 0;
          request(g, kScreenMovie, args);
          Menu_OverlaySetMode(g, 3);
        }
        break;
      }
      // The state test makes START count once; without it a repeating button would play the sound
      // again during the fade-out.
      if (r->fadeState != kRouteFadeOut && (pad(g).repeat & PAD_START) != 0) {
        Sfx_Trigger(g, g_SoundManager.ptr(), kSfxTitleStart, Ptr<const Vec4>{}, 0, 0);
        r->fadeState = kRouteFadeOut;
      }
      // Also runs on the update that took START, so the fade-out begins without a frame's delay.
      Front_RouteScreen(g, r, kScreenModeSelect);
      break;
    case MSG_FRONT_DRAW:
      in_sub_list(g, k.depth, [&] {
        Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMaterialSprite, kDepthMode);
        f32 alpha;
        if (Nav_GetHistory(g, g_Nav.addr, 0) == kScreenMovie) {
          // Back from the attract movie: the lines fade in by the timer.
          Menu_OverlaySetMode(g, 2);
          // With an origin of 300 and a divisor of 30, a timer of 300 or more gives alpha 0, 285
          // gives 0.5, and 270 or less gives 1.
          f32 x = k.attract_origin - static_cast<f32>(r->timer);
          if (x < 0.0f) x = 0.0f;
          if (k.fade_divisor < x) x = k.fade_divisor;
          alpha = x / k.fade_divisor;
        } else {
          alpha = r->fade / k.fade_divisor;
        }
        Title_DrawFadedLines(g, alpha);
        // After the time-out a black rectangle covers the lines, denser as the timer goes further
        // below 0: at -15 with a divisor of 30 it is half opaque. It has to be drawn after the
        // lines to hide them.
        if (r->timer < 1) {
          texturing_off(g);
          rect(g, k.width, k.height, Vec4{0.0f, 0.0f, 0.0f, static_cast<f32>(-r->timer) / k.fade_divisor});
        }
      });
      break;
    default: break;
  }
}
GAME_BODY_AT_WORD(Title_ScreenHandler, g_ObjClassTable[kScreenTitle].at(&ObjClassRecord::handler).addr());

// ---- the notice pages -------------------------------------------------------------------------

namespace {

// The looks' step of 1/30 belongs to the step length of 30: the counter times the step runs from 0
// up to 1 in one phase. Changing one alone makes the fades jump or stop short.
constexpr s16 kNoticeStepLength = 30, kNoticeGapLength = 10;
// The update step adds 1 to go from phase to phase and the drawing code compares with < and >, so
// the numeric order matters.
constexpr s8 kPhaseLeadIn = 0, kPhaseFadeIn = 1, kPhaseHold = 2, kPhaseFadeOut = 3, kPhaseGap = 4, kPhaseDone = 5;
// kPageDone lies one past the last page, so no draw case matches it.
constexpr s8 kPagePanel = 1, kPageLogo = 2, kPageText = 3, kPageDone = 4;

// The picture's alpha of phases 1 to 3.
f32 phase_alpha(NoticeWorkP w, const NoticeLook& k) {
  const f32 c = static_cast<f32>(w->counter);
  switch (w->phase) {
    case kPhaseFadeIn: return c * k.step;
    case kPhaseHold: return k.full;
    // Stands for the fade-out. The draw functions turn away the lead-in and the gap before they
    // call this.
    default: return k.full - c * k.step;
  }
}

NoticeLook look(s32 page) { return k_NoticeShape->looks[page]; }

// Pages 0 and 1: the backdrop, and the picture over it in phases 1 to 3.
void draw_picture_page(Game g, NoticeWorkP w, s32 page) {
  const NoticeLook k = look(page);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMaterialSprite, kDepthMode);
  texturing_off(g);
  const f32 c = static_cast<f32>(w->counter);
  // In page 0's lead-in the backdrop rises from nothing, and a counter of 15 gives half. In its
  // later phases, the gap included, it stays at full strength, so the next page starts from the
  // same fill.
  if (page == 0 && w->phase == kPhaseLeadIn) {
    rect(g, k.width, k.height, Vec4{k.full, k.full, k.full, c * k.step});
    return;
  }
  rect(g, k.width, k.height, Vec4{k.full, k.full, k.full, k.full});
  // In the gap the backdrop is left alone on the screen.
  if (w->phase < kPhaseFadeIn || w->phase > kPhaseFadeOut) return;
  Gfx_BindTexture(g, g_Gfx.ptr(), w->textures[page], 0);
  rect(g, k.width, k.height, Vec4{k.tint, k.tint, k.tint, phase_alpha(w, k)}, k.width, k.height);
}

}  // namespace

GAME_BODY(Front_NoticeDrawBackground, void, NoticeWorkP w) { draw_picture_page(g, w, 0); }
GAME_BODY(Front_NoticeDrawPanel, void, NoticeWorkP w) { draw_picture_page(g, w, kPagePanel); }

GAME_BODY(Front_NoticeDrawLogo, void, NoticeWorkP w) {
  const NoticeLook k = look(kPageLogo);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMaterialSprite, kDepthMode);
  Menu_OverlaySetMode(g, 2);
  // The pages before this one end on a full backdrop, so the lead-in starts with the same fill and
  // thins it out until what lies beneath shows.
  if (w->phase == kPhaseLeadIn) {
    texturing_off(g);
    rect(g, k.width, k.height, Vec4{k.full, k.full, k.full, k.full - static_cast<f32>(w->counter) * k.step});
    return;
  }
  if (w->phase > kPhaseFadeOut) return;
  const f32 a = phase_alpha(w, k);
  Gfx_BindTexture(g, g_Gfx.ptr(), w->textures[kPageLogo], 0);
  title_screens_set_colour(g, Color_Scale(g, 0x7F7F0C0C, a));
  GeList_PutWord(g, ge_current_list(), kTitleScreensVtypeColourWord);
  const u32 ink = Color_Scale(g, 0xFF120800, a);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMaterialShade, kDepthMode);
  Text_LoadPalette(g);
  // Both gradient colours are the same ink, so the three stops come out equal and the phase has no
  // visible effect. The colour fades with the page's alpha.
  Title_DrawGradientQuads(g, g_NoticeSheet.ptr(), 4, 0, ink, ink, k.full);
  // The second record is drawn over the first with the other material, and the palette is loaded
  // again after the change.
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMaterialSprite, kDepthMode);
  Text_LoadPalette(g);
  Title_DrawGradientQuads(g, g_NoticeSheet.ptr(), 4, 1, ink, ink, k.full);
}

GAME_BODY(Front_NoticeDrawText, void, NoticeWorkP w) {
  const NoticeLook k = look(kPageText);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMaterialSprite, kDepthMode);
  // Comes up when the create step opens on this page after the movie; from the logo page the text
  // starts at its fade-in. The black fill thins from full to nothing.
  if (w->phase == kPhaseLeadIn) {
    texturing_off(g);
    rect(g, k.width, k.height, Vec4{0.0f, 0.0f, 0.0f, k.full - static_cast<f32>(w->counter) * k.step});
    Menu_OverlaySetMode(g, 2);
    return;
  }
  if (w->phase > kPhaseFadeOut) return;
  const f32 a = phase_alpha(w, k);
  const ResPackViewP sheet = g_NoticeSheet.ptr();
  Gfx_BindTexture(g, g_Gfx.ptr(), w->textures[kPageText], 0);
  GeList_PutWord(g, ge_current_list(), kTitleScreensVtypeSpriteWord);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMaterialShade, kDepthMode);
  title_screens_set_colour(g, Color_Scale(g, 0x7F400505, a));
  // The shadow goes down first, two pixels to the right, and the ink pass then covers it at the
  // sheet's own place.
  Text_SpriteDraw(g, sheet, 0, 2, 0, kTitleScreensAllPictures, k.full, 0);
  GeList_PutWord(g, ge_current_list(), kTitleScreensVtypeSpriteWord);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMaterialSprite, kDepthMode);
  title_screens_set_colour(g, Color_Scale(g, 0xFF120800, a));
  Text_LoadPalette(g);
  Text_SpriteDrawDefault(g, sheet, 0, kTitleScreensAllPictures);
}

// The create step picks the first page and looks up every page's texture once. Each update then
// moves a counter through the phases of a page, and the draw only reads page, phase and counter.
GAME_BODY(Front_NoticeScreenHandler, void, ObjectP o, u8 msg, u32) {
  const NoticeWorkP w = object_work<NoticeWork>(o);
  switch (msg) {
    case MSG_CREATE:
      Menu_OverlayCreate(g);
      // After the attract movie the earlier pages are skipped and only the text page is shown.
      w->page = Nav_GetHistory(g, g_Nav.addr, 0) == kScreenMovie ? kPageText : 0;
      w->counter = 0;
      w->phase = kPhaseLeadIn;
      Menu_OverlaySetMode(g, 3);
      ResTable_Bind(g, g_NoticeSheet.ptr(), Res_GetById(g, kTitleSheetResource));
      for (s32 k = 0; k < kNoticePages; ++k)
        w->textures[k] = static_cast<u16>(Res_GetByName(g, Ptr<const char>(k_NoticeTextureNames[k].addr())) & 0xFFFF);
      break;
    case MSG_UPDATE: {
      // Counts updates, not ticks. A page with a hold of 120 lasts 30 + 120 + 30 + 10 = 190
      // updates from fade-in to the end of its gap.
      w->counter = static_cast<s16>(w->counter + 1);
      s16 length = kNoticeStepLength;
      if (w->phase == kPhaseGap) {
        length = kNoticeGapLength;
      } else if (w->phase == kPhaseHold && w->page < kNoticePages) {
        const NoticePage p = *k_NoticePages[w->page];
        length = p.hold;
        // Moving the counter to the end of the hold lets the test below finish the phase in this
        // same update; the page still fades out as usual.
        if (p.skippable == 1 && (pad(g).repeat & PAD_START) != 0) w->counter = p.hold;
      }
      if (w->counter < length) break;
      w->phase = static_cast<s8>(w->phase + 1);
      w->counter = 0;
      if (w->phase != kPhaseDone) break;
      w->page = static_cast<s8>(w->page + 1);
      // The panel page is shown only when the language value is 0; with another value the logo
      // follows page 0 directly.
      if (Config_Language(g, g_Config.ptr()) != 0 && w->page == kPagePanel) w->page = kPageLogo;
      // The logo alone needs a lead-in here, to clear the backdrop the page before it left. The
      // others go straight to their fade-in.
      w->phase = w->page == kPageLogo ? kPhaseLeadIn : kPhaseFadeIn;
      // Requested once, on reaching kPageDone. The counter runs on until the screen changes, and
      // the page check on the hold lookup keeps those updates inside the table.
      if (w->page == kPageDone) request(g, kScreenTitle);
      break;
    }
    case MSG_FRONT_DRAW:
      in_sub_list(g, k_NoticeShape->depth, [&] {
        switch (w->page) {
          case 0: Front_NoticeDrawBackground(g, w); break;
          case kPagePanel: Front_NoticeDrawPanel(g, w); break;
          case kPageLogo: Front_NoticeDrawLogo(g, w); break;
          case kPageText: Front_NoticeDrawText(g, w); break;
          default: break;
        }
      });
      break;
    default: break;
  }
}
GAME_BODY_AT_WORD(Front_NoticeScreenHandler, g_ObjClassTable[kScreenNotice].at(&ObjClassRecord::handler).addr());

// ---- the mode select --------------------------------------------------------------------------

namespace {

constexpr u8 kTitleScreensLastMessage = 32;
constexpr s32 kChildResultBack = 3;

void mode_sound(Game g, u32 id, f32 volume) {
  Snd_PlaySeParam(g, g_SoundManager.ptr(), SndBank<s32>(0), SndEntry<s32>(static_cast<s32>(id)), volume, SndPan<s32>(0),
                  SndPitch<s32>(0), -1);
}

// The choice that belongs to the screen just left.
s8 reentry_choice(Game g, s8 choice) {
  const s8 p = Nav_GetHistory(g, g_Nav.addr, 0);
  // These pairs are k_ModeTargets read backwards and must change with it. Target 8 has no line, so
  // coming back from there keeps the choice passed in.
  if (p == 15) choice = 1;
  if (p == 14) choice = 2;
  // Screen 16 counts only if it was itself entered from the mode select; otherwise the choice
  // stays as passed in.
  if (p == 16 && Nav_GetHistory(g, g_Nav.addr, 1) == kScreenModeSelect) choice = 3;
  if (p == 17) choice = 4;
  if (p == 18) choice = 5;
  if (p == 29) choice = 6;
  return choice;
}

// Takes at most one action per update: back comes first, then up, down, left, right and the
// confirm buttons.
void mode_input(Game g, ModeSelectWorkP w) {
  const ModeSelectShape k = *k_ModeSelectShape;
  if (Input_IsBackPressed(g, 1) != 0) {
    Bgm_Resume(g, 0);
    // Leaving the shown state also shuts off further input; the handler's fade-out then requests
    // the title.
    w->route.fadeState = kRouteFadeOut;
    return;
  }
  const u32 pressed = pad(g).pressed;
  const s8 c = w->choice;
  // Choices 0 to 3 form one column and 4 to 6 the next, so a sideways step is 4. A refused move
  // plays its own sound and leaves the choice alone; nothing wraps round.
  const auto move = [&](bool refused, s32 step) {
    if (refused) {
      mode_sound(g, kSfxModeRefuse, k.answer_volume);
      return;
    }
    w->choice = static_cast<s8>(c + step);
    mode_sound(g, kSfxModeCursor, k.cursor_volume);
  };
  if ((pressed & PAD_UP) != 0) {
    move(c == 0 || c == 4, -1);
  } else if ((pressed & PAD_DOWN) != 0) {
    move(c == 3 || c == 6, 1);
  } else if ((pressed & PAD_LEFT) != 0) {
    move(c < 4, -4);
  } else if ((pressed & PAD_RIGHT) != 0) {
    // Right goes from 0, 1 and 2 to 4, 5 and 6. Choice 3 has no neighbour, as 3 + 4 would pass the
    // last choice.
    move(c >= 3, 4);
  } else if ((pressed & (PAD_CROSS | PAD_CIRCLE)) != 0) {
    Bgm_Resume(g, 0);
    *g_ModeSelectTrigger = 0;
    mode_sound(g, kSfxModeDecide, k.answer_volume);
    // Blocks input while the confirmation plays, so the choice cannot move under the animation.
    w->flags = kModeSelectConfirmed;
  }
}

void mode_draw(Game g, ModeSelectWorkP w) {
  const ModeSelectShape k = *k_ModeSelectShape;
  // Once the next screen has been requested nothing more is drawn; otherwise the list, idle again,
  // would flash up for a moment.
  if ((w->flags & kModeSelectRequested) != 0) return;
  in_sub_list(g, k.list_depth, [&] {
    const s32 done = Title_DrawModeList(g, static_cast<u8>(w->choice), w->route.fade / k.fade,
                                        static_cast<f32>(*g_ModeSelectTrigger));
    // The end of the animation, not the button press, starts the change of screen.
    if (done != 0) {
      const s8 target = static_cast<s8>(*k_ModeTargets[w->choice] & 0xFF);
      // Choices 0 and 2 store play mode 0 and 1; the create step reads this back to place the
      // cursor. The other choices leave the play mode alone.
      if (w->choice == 0 || w->choice == 2) {
        Config_SetPlayMode(g, g_Config.ptr(), w->choice == 0 ? 0 : 1);
        Config_SetByte327(g, g_Config.ptr(), 0);
      }
      request(g, target);
      w->flags = kModeSelectRequested;
    }
    *g_ModeSelectTrigger = kModeTriggerIdle;
    MsgText_Draw(g);
  });
  in_sub_list(g, k.help_depth,
              [&] { Menu_ShowMesString(g, Ptr<const char>(k_ModeHelpName.addr), *k_ModeHelp[w->choice], 1); });
}

}  // namespace

GAME_BODY(Front_ModeSelectHandler, void, ObjectP o, u8 msg, u32 arg) {
  if (msg > kTitleScreensLastMessage) return;
  const ModeSelectWorkP w = object_work<ModeSelectWork>(o);
  const FrontRouteRecordP r = w.at(&ModeSelectWork::route);
  switch (msg) {
    case MSG_CREATE:
      Mes_ClearState(g);
      // Must be read before the create step sets the play mode back to 0 below, or the cursor
      // would always start on choice 0.
      w->choice = Config_GetPlayMode(g, g_Config.ptr()) == 1 ? 2 : 0;
      // The screen just left takes precedence over the choice derived from the play mode.
      w->choice = reentry_choice(g, w->choice);
      w->flags = 0;
      *g_ModeSelectTrigger = kModeTriggerIdle;
      Bgm_PlayFromTable(g, 0);
      Config_SetPlayMode(g, g_Config.ptr(), 0);
      Campaign_ResetSession(g, 1);
      break;
    case MSG_UPDATE:
      if (r->fadeState == kRouteFadeOut) {
        r->fade = r->fade - *g_ft_delta_60HzTicks;
        // At 0 already, where the title's step waits for below 0.
        if (r->fade <= 0.0f) {
          r->fade = 0.0f;
          request(g, kScreenTitle);
        }
      }
      if (r->fadeState == kRouteFadeIn) {
        r->fade = r->fade + *g_ft_delta_60HzTicks;
        if (k_ModeSelectShape->fade <= r->fade) {
          // Held at the maximum so that the list's alpha, fade divided by this same value, does
          // not exceed 1.
          r->fade = k_ModeSelectShape->fade;
          r->fadeState = kRouteShown;
        }
      }
      // Input waits until the fade-in is complete and stops after a confirmation or once the
      // fade-out has begun.
      if ((w->flags & kModeSelectConfirmed) != 0 || r->fadeState != kRouteShown) break;
      mode_input(g, w);
      break;
    case MSG_FRONT_DRAW: mode_draw(g, w); break;
    case MSG_CHILD_RESULT:
      // The argument is an address and may be 0, so it is tested before the kind is read. This way
      // back to the title skips the fade-out.
      if (arg != 0 && ChildResultP(arg)->kind == kChildResultBack) request(g, kScreenTitle);
      break;
    default: break;
  }
}
GAME_BODY_AT_WORD(Front_ModeSelectHandler, g_ObjClassTable[kScreenModeSelect].at(&ObjClassRecord::handler).addr());
