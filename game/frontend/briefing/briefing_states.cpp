// The briefing's state routines: the intro, the narration step by step, the browsing of the
// markers, the wait for the mission panel, the short intro to the command window and the
// command page.
#include <cmath>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/music/music.h"
#include "game/frontend/briefing/briefing.h"
#include "game/gfx/view/view.h"
#include "game/libc/libc.h"
#include "game/menu/font/font_service.h"
#include "game/menu/window/window.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

namespace {

// Runs the briefing one frame per call, each state routine moving on through Brief_SetState. The
// full path goes from the intro through the narration to marker browsing, waits for the mission
// panel to close and ends on the command page, which replays the narration or leaves;
// Brief_MenuIntro leads straight to that page. The routines share the work area, the view target
// and the subtitle block. Windows are held as handles, so a routine learns that one has closed
// when its lookup finds nothing.
constexpr s16 kBriefSubtitleX = 23, kBriefSubtitleY = 205, kBriefSubtitleMode = 1, kBriefSubtitleLinger = 15;
constexpr s16 kBriefMarkerCode3000 = 3000, kBriefMarkerCode2000 = 2000;
constexpr u32 kBriefNoVoice = 0xFFFFFFFF;
constexpr s16 kBriefNoSubtitle = -1;

u32 brief_pressed(Game g) {
  const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{});
  return pad->pressed & Input_GetMask(g, g_Input.ptr());
}

// Must hold before firstStep is followed; without step records the intro and a replay go to
// browsing instead.
bool brief_has_steps(BriefWorkP w) {
  return w->stepRes != 0 && w->firstStep != 0 && BriefStepHeaderP(w->stepRes)->recordCount > 0;
}

BriefFocusP brief_focus_of(BriefWorkP w, BriefStepP step) {
  return BriefFocusP(w->focusTable + sizeof(BriefFocus) * step->focus);
}

// A step's window slot, -1 for none: a slot past the four words of the table opens nothing.
s8 brief_slot_of(BriefStepP step) {
  const s8 slot = step->windowSlot;
  return slot >= 0 && slot < kBriefStepSlots ? slot : kBriefNoSlot;
}

// A placement's (or a focus entry's) point on the map, times the state's scale.
Vec4 brief_scaled(Vec4 p, f32 s) {
  const Vec4 q = brief_map_point(p, s);
  return Vec4{q.x, q.y, q.z, p.w};
}

void brief_set_view(Vec4 p) {
  g_ViewTarget->x = p.x;
  g_ViewTarget->y = p.y;
  g_ViewTarget->z = p.z;
}

// One axis of the easing; true when it moved.
f32 brief_ease_axis(f32 current, f32 target, f32 snap, f32 divisor) {
  // Covers 1/divisor of the remaining distance and lands exactly on the target once within snap,
  // so that the easing comes to an end. From 100 toward 20 with divisor 8 and snap 1 the result is
  // 90.
  const f32 d = current - target;
  if (std::fabs(static_cast<f64>(d)) < static_cast<f64>(snap)) return target;
  return current - d / divisor;
}

// Eases g_ViewState.target toward a point; true when an axis moved.
bool brief_ease(Vec4 target, f32 snap, f32 div_xz, f32 div_y) {
  // The call that snaps onto the target still counts as movement; false comes on the next one,
  // when nothing changes.
  const Vec4 from = *g_ViewTarget;
  const Vec4 to{brief_ease_axis(from.x, target.x, snap, div_xz), brief_ease_axis(from.y, target.y, snap, div_y),
                brief_ease_axis(from.z, target.z, snap, div_xz), from.w};
  brief_set_view(to);
  return to.x != from.x || to.y != from.y || to.z != from.z;
}

// With both set the scale jumps; otherwise the current scale stays and just its goal changes.
void brief_set_scales(BriefWorkP w, f32 target, bool both) {
  const Ptr<BriefMapViewWork> view = brief_map_view(w);
  if (!view) return;
  view->targetScale = target;
  if (both) view->currentScale = target;
}

s16 brief_subtitle_of(BriefWorkP w, s16 voice) {
  if (voice < 0 || w->textTable == 0) return kBriefNoSubtitle;
  return Ptr<s16>(w->textTable)[voice];
}

void brief_play_voice(Game g, BriefWorkP w, s16 voice) {
  // Cleared first, so a step without a voice leaves no old handle behind. A voice still running
  // has to be stopped before this call, as its handle is lost here.
  w->voice = kBriefNoVoice;
  if (voice < 0) return;
  w->voice = static_cast<u32>(
      Snd_PlaySeEx(g, g_SoundManager.ptr(), SndBank<s32>(static_cast<s32>(w->voiceBank)), SndEntry<s32>(voice), -1));
}

void brief_stop_voice(Game g, BriefWorkP w) {
  if (w->voice == kBriefNoVoice) return;
  w->voice = static_cast<u32>(Snd_StopSe(g, g_SoundManager.ptr(), static_cast<s32>(w->voice)));
}

// Sends the close message but leaves the word as it is. Code that needs the window gone has to
// poll brief_window, as Brief_WaitPanelClose does.
void brief_close_word(Game g, ObjectP o, BriefWorkP w, s32 word) {
  const ObjectP win = brief_window(g, w, word);
  if (win) Obj_Send(g, o, win, MSG_CLOSE, 0);
}

// slot must be a valid index, not kBriefNoSlot. It is recorded even when the window fails to open,
// and its word is then 0.
void brief_open_step_window(Game g, ObjectP o, BriefWorkP w, BriefStepP step, s8 slot) {
  const ObjectP win = Menu_OpenChild(g, o, step->window, -1, -1, 0, 0, 0);
  *brief_window_word(w, slot) = win ? Obj_ToHandle(g, g_ObjectTable.ptr(), win) : 0;
  w->stepWindowSlot = slot;
}

// The fade of the intros: +2 a frame up to 32, then the next state.
void brief_fade_in(Game g, BriefWorkP w, u8 next) {
  // From 0 this gives 2, 4 and so on to 32, so the next state is set on the 16th call. Leaving 0
  // also keeps the intros' set-up from running twice.
  w->fadeLevel = static_cast<s16>(w->fadeLevel + 2);
  if (w->fadeLevel > kBriefFadeFull - 1) {
    w->fadeLevel = kBriefFadeFull;
    Brief_SetState(g, w, next);
  }
}

// The marker's selection code; 0 for a missing marker.
s16 brief_marker_code(BriefWorkP w, s32 i) {
  const ObjectP m = brief_marker(w, i);
  return m ? Ptr<s16>(m.at(&GameObject::work).addr() + kBriefMarkerCodeOffset)[0] : s16{0};
}

// Steps with wraparound to the next marker whose code is not 0: with 4 markers, going forward from
// 3 tries 0. When no other qualifies, the loop ends on coming back to the start and the selection
// stays. That return is what stops it, so selection must lie in 0 to n - 1 on entry.
void brief_walk(BriefWorkP w, s32 step) {
  const s32 n = w->markerCount;
  if (n <= 0) return;
  const s32 from = w->selection;
  s32 i = from;
  do {
    i += step;
    if (i >= n) i = 0;
    if (i < 0) i = n - 1;
    if (brief_marker_code(w, i) != 0) {
      w->selection = static_cast<s16>(i);
      return;
    }
  } while (i != from);
}

}  // namespace

GAME_BODY(Brief_IntroState, void, ObjectP o, BriefWorkP w) {
  const BriefShape shape = *k_BriefShape;
  if (w->fadeLevel == 0) {
    Brief_OpenMissionPanel(g, o, w);
    Vec4 point;
    f32 scale;
    if (brief_has_steps(w)) {
      w->currentStep = w->firstStep;
      const BriefFocusP f = brief_focus_of(w, BriefStepP(w->currentStep));
      w->currentFocus = f.addr();
      point = brief_focus_point(g, f);
      scale = static_cast<f32>(f->targetScale);
    } else {
      point = brief_placement_position(g, 0);
      scale = shape.introScale;
    }
    // Position and both scales are set outright, so the fade reveals a view already in place.
    brief_set_view(brief_scaled(point, shape.introPointScale));
    brief_set_scales(w, scale, true);
  }
  brief_fade_in(g, w, brief_has_steps(w) ? kBriefNarrationStart : kBriefBrowse);
}

// Starts from the first step whether it comes from the intro or from a replay chosen on the
// command page.
GAME_BODY(Brief_NarrationStartState, void, ObjectP o, BriefWorkP w) {
  // A replay chosen without step records has nothing to play.
  if (!brief_has_steps(w)) {
    Brief_SetState(g, w, kBriefBrowse);
    return;
  }
  w->currentStep = w->firstStep;
  const BriefStepP step(w->currentStep);
  w->currentFocus = brief_focus_of(w, step).addr();
  const s8 slot = brief_slot_of(step);
  if (slot < 0) {
    w->stepWindowSlot = kBriefNoSlot;
  } else {
    brief_open_step_window(g, o, w, step, slot);
  }
  Brief_OpenMissionPanel(g, o, w);
  Brief_SetState(g, w, kBriefNarration);
  const TypedMessageP t = g_BriefSubtitle.ptr();
  t->state = kTypedNew;
  t->scale = k_BriefShape->subtitleScale;
  t->record = brief_subtitle_of(w, step->voice);
  t->x = kBriefSubtitleX;
  t->y = kBriefSubtitleY;
  t->mode = kBriefSubtitleMode;
  t->linger = kBriefSubtitleLinger;
  // The mission number selects the message file; the name is cut to the size of the field.
  libc::snprintf(g, t.at(&TypedMessage::file), sizeof(TypedMessage::file), k_BriefMesSetFormat.ptr(),
                 static_cast<s32>(g_Config->mission));
  brief_play_voice(g, w, step->voice);
}

// Advances the timer, takes input, changes step when one is due, then moves the view. START ends
// the narration at once, while confirm skips to the next step or, on the last, ends it.
GAME_BODY(Brief_NarrationState, void, ObjectP o, BriefWorkP w) {
  const BriefShape shape = *k_BriefShape;
  const TypedMessageP t = g_BriefSubtitle.ptr();
  w->stepTimer = static_cast<s16>(w->stepTimer + 1);
  VLM_Timer_DecByDeltaRounded(g, g_FontSvc.addr, t.addr());
  BriefStepP step(w->currentStep);
  const s32 count = w->stepCount;
  if ((brief_pressed(g) & PAD_START) != 0) {
    brief_stop_voice(g, w);
    Brief_SetState(g, w, kBriefBrowse);
  } else if (Input_IsConfirmPressed(g, 1) != 0) {
    if (step->ordinal + 1 == count) {
      brief_stop_voice(g, w);
      Brief_SetState(g, w, kBriefBrowse);
    } else {
      // Makes the end-of-step test below match in this same frame.
      w->stepTimer = static_cast<s16>(step->endFrame);
    }
  }
  // The state test keeps a narration just ended by input from advancing as well. Reading the
  // signed timer as unsigned lets an endFrame above 32767 match: a timer of -25536 equals 40000.
  if (w->state == kBriefNarration && static_cast<u16>(w->stepTimer) == step->endFrame) {
    const s32 records = BriefStepHeaderP(w->stepRes)->recordCount;
    // Index of the next step among all records of the resource. With firstStep at record 5 and
    // ordinal 2 it is 8, which needs at least 9 records.
    const s32 next = static_cast<s32>((w->firstStep - (w->stepRes + sizeof(BriefStepHeader))) / sizeof(BriefStep)) +
                     step->ordinal + 1;
    // The last step, or a next step past the records: the narration ends.
    if (step->ordinal >= count - 1 || next >= records) {
      Brief_SetState(g, w, kBriefBrowse);
    } else {
      const s16 old_voice = step->voice;
      step = BriefStepP(w->firstStep + sizeof(BriefStep) * (step->ordinal + 1u));
      w->currentStep = step.addr();
      w->currentFocus = brief_focus_of(w, step).addr();
      w->stepTimer = 0;
      const s8 slot = brief_slot_of(step);
      // A step with the same slot keeps the window already open; a change closes the old one
      // before opening the new.
      if (slot != w->stepWindowSlot) {
        if (w->stepWindowSlot >= 0 && w->stepWindowSlot < kBriefStepSlots) brief_close_word(g, o, w, w->stepWindowSlot);
        if (slot >= 0) {
          brief_open_step_window(g, o, w, step, slot);
        } else {
          w->stepWindowSlot = kBriefNoSlot;
        }
      }
      t->state = kTypedNew;
      t->record = brief_subtitle_of(w, step->voice);
      // Consecutive steps with the same voice let it play on, although the subtitle has started
      // anew.
      if (step->voice != old_voice) {
        brief_stop_voice(g, w);
        brief_play_voice(g, w, step->voice);
      }
    }
  }
  // Covers the ways out above, by input or by the last step ending, so the step windows are told
  // to close before browsing.
  if (w->state == kBriefBrowse)
    for (s32 word = 0; word < kBriefStepSlots; ++word) brief_close_word(g, o, w, word);
  const BriefFocusP f(w->currentFocus);
  const Vec4 point = brief_scaled(brief_focus_point(g, f), shape.introPointScale);
  brief_ease(point, shape.narrationSnap, shape.narrationDivXZ, shape.narrationDivY);
  // The first step cuts straight to its focus, overriding the easing just done; later steps glide.
  // The goal scale must be written before it is copied to the current one.
  const bool jump = step->ordinal == 0;
  brief_set_scales(w, static_cast<f32>(f->targetScale), false);
  if (jump) {
    brief_set_view(point);
    const Ptr<BriefMapViewWork> view = brief_map_view(w);
    if (view) view->currentScale = view->targetScale;
  }
}

GAME_BODY(Brief_MarkerBrowseState, void, ObjectP o, BriefWorkP w) {
  const BriefShape shape = *k_BriefShape;
  // Stays true when there is no marker, so START still works.
  bool settled = true;
  const ObjectP marker = brief_marker(w, w->selection);
  if (marker) {
    const s16 code = brief_marker_code(w, w->selection);
    brief_set_scales(w,
                     code == kBriefMarkerCode3000   ? shape.zoom3000
                     : code == kBriefMarkerCode2000 ? shape.zoom2000
                                                    : shape.zoomOther,
                     false);
    const Vec4 p = marker->pos;
    settled = !brief_ease(p, shape.browseSnap, shape.browseDivXZ, shape.browseDivY);
  }
  const u32 pressed = brief_pressed(g);
  // START counts only when the view is at rest; directions are taken mid-glide too.
  if (settled && (pressed & PAD_START) != 0) {
    brief_close_word(g, o, w, kBriefWordPanel);
    Brief_SetState(g, w, kBriefWaitPanel);
  } else if ((pressed & (PAD_DOWN | PAD_RIGHT)) != 0) {
    brief_walk(w, 1);
  } else if ((pressed & (PAD_UP | PAD_LEFT)) != 0) {
    brief_walk(w, -1);
  }
}

GAME_BODY(Brief_WaitPanelClose, void, ObjectP o, BriefWorkP w) {
  if (brief_window(g, w, kBriefWordPanel)) return;
  // Opened before the page takes over, because Brief_CommandPage reads a missing window as a
  // choice made.
  Brief_OpenCommandWindow(g, o, w);
  Brief_SetState(g, w, kBriefCommand);
}

GAME_BODY(Brief_MenuIntro, void, ObjectP o, BriefWorkP w) {
  const BriefShape shape = *k_BriefShape;
  // Set-up runs on the first frame alone, as in Brief_IntroState, and the command window is
  // already open while the map fades in.
  if (w->fadeLevel == 0) {
    Brief_OpenCommandWindow(g, o, w);
    brief_set_view(brief_scaled(brief_placement_position(g, 0), shape.menuPointScale));
    brief_set_scales(w, shape.menuScale, true);
  }
  brief_fade_in(g, w, kBriefCommand);
}

GAME_BODY(Brief_CommandPage, void, ObjectP o, BriefWorkP w) {
  // The window's closing is the signal; the choice itself is in exitCode, stored by the command
  // help overlay while the window was up.
  if (brief_window(g, w, kBriefWordCommand)) return;
  // A replay returns early, so the windows and the music are left alone; closing and stopping them
  // belongs to leaving the briefing.
  if (w->exitCode == kBriefReplayCode) {
    Brief_SetState(g, w, kBriefNarrationStart);
    return;
  }
  Brief_CloseWindows(g, o, w);
  Brief_SetState(g, w, kBriefExit);
  Bgm_Stop(g, 0);
}
