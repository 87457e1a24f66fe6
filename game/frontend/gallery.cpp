// The music and movie gallery: its menu states, the reports of its windows and its help line.
#include "game/frontend/gallery.h"

#include <array>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/music/music.h"
#include "game/frontend/menu_cursor.h"
#include "game/frontend/records/list_screen.h"
#include "game/frontend/records/records_screens.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/libc/libc.h"
#include "game/menu/message/message_window.h"
#include "game/save/save.h"
#include "game/sound/manager/stream_control.h"

// Chosen: the screens that lead back to the gallery. The pair window under window 134 chooses
// campaign or network play and then the collection or the records (targets 2p + s), window 136
// the campaign or network aircraft records (the hangar in records mode), root entry 3 the
// collection's text; target 6 is the movie.
PROVISIONAL_VALUE(k_GalleryTargets,
                  std::array<u32, kGalleryTargets>{kScreenList, kScreenRecordsMain, kScreenListNet, kScreenRecordsNet,
                                                   kScreenAircraftRecords, kScreenNetAircraftRecords, kScreenMovie,
                                                   kScreenListText});
// Indexed by the track list's cursor. The values equal their positions, so row 12 plays track 12;
// Gallery_StateTracks ignores a cursor of 25 or more.
PROVISIONAL_VALUE(k_GalleryTracks,
                  std::array<s8, kGalleryTrackEntries>{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                       13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24});
// Root, none, the two pair windows and the movie list.
PROVISIONAL_VALUE(k_GalleryHelpRules, std::array<u8, 5>{1, 0, 2, 3, 4});
// Indexed by the root window's cursor. The gap between 5662 and 5667 holds the four ids that
// help_line computes for the two pair windows.
PROVISIONAL_VALUE(k_GalleryHelpRoot, std::array<s16, 5>{5662, 5667, 5668, 5669, 5670});
PROVISIONAL_VALUE(k_GalleryHelpMovies, std::array<s16, kGalleryMovieEntries>{5778, 5779, 5780, 5781, 5782, 5783, 5784});
PROVISIONAL_STRING(k_GalleryHelpName, "help_gallery");
PROVISIONAL_VALUE(k_GalleryShape, GalleryShape{30.0f, 29.0f});
// The position is the menuState value, so the order must follow the kGallery* constants. States 0,
// 2, 8 and 9 hold 0 and run nothing: a menuState set to one of them would leave the screen idle.
PROVISIONAL_VALUE(g_GalleryStateTable,
                  std::array<u32, kGalleryStates>{
                      0, GAME_FN_TYPE(Gallery_StateOpen)::addr, 0, GAME_FN_TYPE(Gallery_StateReopen)::addr,
                      GAME_FN_TYPE(Gallery_StateMenu)::addr, GAME_FN_TYPE(Gallery_StateTracks)::addr,
                      GAME_FN_TYPE(Gallery_StateClose)::addr, GAME_FN_TYPE(Gallery_StateLeave)::addr, 0, 0,
                      GAME_FN_TYPE(Gallery_StateWaitBack)::addr, GAME_FN_TYPE(Gallery_StateBack)::addr});

namespace {

// Gallery_Handler drops higher messages before its switch, so a new case with a larger number
// needs this raised too.
constexpr u8 kGalleryLastMessage = 32;
constexpr u32 kWindowKeep = 0x80000000, kWindowTrackOn = 0x2000000, kWindowTrackOff = 0x1000000;
constexpr u32 kItemGreyed = 4;
// These two bits sit at the top of the same flag word whose bits 4 to 10 unlock the movies.
constexpr u32 kUnlockRootEntry2 = 0x80000000, kUnlockRootEntry4 = 0x40000000;
// Equal in value but used separately: the first shifts the unlock flags, the second turns a list
// entry into the movie number sent to the movie screen.
constexpr s32 kFirstMovieBit = 4, kFirstGalleryMovie = 4;
constexpr s32 kStopTicks = 60, kSwitchTicks = 30;
constexpr s16 kHelpTracks = 5671;

MusicSelectWorkP work() { return g_MusicSelectWork.ptr(); }
ObjMgrP objects() { return g_ObjectTable.ptr(); }
// Null is a meaningful answer here: the leaving states take a root handle that no longer resolves
// as the sign that the window is gone.
ObjectP from_handle(Game g, u32 h) { return Obj_FromHandle(g, objects(), h); }
u32 unlocks() { return g_Config->unlock_flags; }

void grey_unless(Game g, ObjectP window, s32 item, bool enabled) {
  if (enabled) {
    Menu_ItemClearFlags(g, window, kItemGreyed, item);
  } else {
    Menu_ItemSetFlags(g, window, kItemGreyed, item);
  }
}

// The movie list's entries, by the movies the player has unlocked.
void enable_movies(Game g, ObjectP list) {
  // Entry 0 is tested against bit 4 and entry 6 against bit 10; a locked entry stays in the list
  // but is greyed.
  for (s32 k = 0; k < kGalleryMovieEntries; ++k) grey_unless(g, list, k, (unlocks() >> (k + kFirstMovieBit)) & 1);
}

// Opens the root window and records its handle. On failure it returns null and leaves the work
// record untouched; Gallery_StateOpen carries on without a window, while Gallery_StateReopen tries
// again.
ObjectP open_root(Game g, ObjectP screen) {
  const ObjectP root = Menu_OpenChild(g, screen, kGalleryRoot, -1, -1, 0, 0, 0);
  if (root) {
    work()->currentWindow = kGalleryRoot;
    Menu_SetWindowFlags(g, root, kWindowKeep);
    work()->rootWindow = Obj_ToHandle(g, objects(), root);
  }
  return root;
}

// The deepest open window: from the root through each window's child.
ObjectP deepest(Game g) {
  ObjectP w = from_handle(g, work()->rootWindow);
  if (!w) return w;
  // Window word 12 holds the address of the open child and is 0 in the last window, which ends the
  // walk.
  for (u32 child = Menu_GetWindowWord12(g, w); child != 0; child = Menu_GetWindowWord12(g, w)) w = ObjectP(child);
  return w;
}

void send(Game g, ObjectP o, u8 msg, u32 arg) { VLM_Obj_SendMessage(g, objects(), o, msg, arg); }

// Makes a window choose an entry (and open its child).
void choose(Game g, ObjectP screen, ObjectP window, s8 entry) {
  GuestFrame frame(g);
  // The event names the screen as its sender. The entry is widened with its sign before it becomes
  // unsigned, so -1 would travel as 0xFFFF.
  const ChildResultP r = frame.alloc<ChildResult>();
  *r = ChildResult{screen.addr(), kWndEventOpen, static_cast<u16>(static_cast<s16>(entry)), 0};
  send(g, window, MSG_CHILD_RESULT, r.addr());
}

// The entry chosen at a level, or -1 outside the remembered levels.
s32 gallery_selection(MusicSelectWorkP w, s32 level) {
  // With depth 1, decide asks for levels 0 and -1; the second gives -1 instead of reading before
  // the array.
  return level >= 0 && level < kGalleryLevels ? w->selections[level] : -1;
}

// Turns the choice of a leaf entry into a target and starts the closing states. It does not
// navigate itself: Gallery_StateLeave does that once the root window is gone. A choice that
// matches no case leaves the menu open.
void decide(Game g, ObjectP window) {
  const MusicSelectWorkP w = work();
  const s32 id = Menu_GetWindowId(g, window);
  const s32 cursor = Menu_GetItemCursor(g, window);
  // The entries chosen in the window and in its parent; a decision that needs them is skipped
  // when fewer than two levels are recorded.
  const bool two_levels = w->depth >= 2;
  // The depth already counts the leaf choice, so the leaf is at depth - 1. After three choices s
  // is selections[2] and p is selections[1].
  const s32 s = gallery_selection(w, w->depth - 1), p = gallery_selection(w, w->depth - 2);
  const auto to = [&](s32 target, u32 request) {
    w->target = target;
    w->request = request;
    w->menuState = kGalleryClose;
  };
  switch (id) {
    case kGalleryPairA:
      // Parent entry 1 and entry 0 give target 2, kScreenListNet; parent entry 1 and entry 1 give
      // target 3, kScreenRecordsNet.
      if (two_levels && (p == 0 || p == 1) && (s == 0 || s == 1)) to(2 * p + s, 0);
      break;
    case kGalleryPairB:
      // This window needs no parent choice, so the cursor alone decides: 0 gives target 4 and 1
      // gives target 5.
      if (cursor == 0 || cursor == 1) to(4 + cursor, 0);
      break;
    case kGalleryMovies:
      if (!two_levels) break;
      w->movieRequest.presence = 6;
      w->movieRequest.arg_b = kScreenGallery;
      // List entry 2 asks for movie 6.
      w->movieRequest.arg_c = static_cast<s8>(s + kFirstGalleryMovie);
      // The request is used on a later update, so it is kept in the module record and not in a
      // temporary frame.
      to(6, w.at(&MusicSelectWork::movieRequest).addr());
      break;
    case kGalleryRoot:
      if (cursor == 3) {
        w->target = 7;
        w->menuState = kGalleryClose;
      }
      break;
    default: break;
  }
}

// Picks the help message from the deepest window and its cursor. In the closing states, or when no
// rule matches, h stays -1 and is still passed on; without any window nothing is drawn.
void help_line(Game g) {
  const MusicSelectWorkP w = work();
  const ObjectP window = deepest(g);
  if (!window) return;
  s32 h = -1;
  if (w->menuState == kGalleryMenu) {
    const s32 id = Menu_GetWindowId(g, window);
    const s32 cursor = Menu_GetItemCursor(g, window);
    // Keeps id - 133 inside the five-entry rule table. The track list, window 138, lies outside it
    // and gets its line from the kGalleryTracks branch.
    if (id >= kGalleryRoot && id <= kGalleryMovies) {
      switch (*k_GalleryHelpRules[id - kGalleryRoot]) {
        case 1:
          if (cursor >= 0 && cursor < 5) h = *k_GalleryHelpRoot[cursor];
          break;
        case 2:
          // Cursor 1 in window 135 gives message 5664; the same cursor in window 136 gives 5666 by
          // the next rule.
          if (cursor == 0 || cursor == 1) h = 5663 + cursor;
          break;
        case 3:
          if (cursor == 0 || cursor == 1) h = 5665 + cursor;
          break;
        case 4:
          if (cursor >= 0 && cursor < kGalleryMovieEntries) h = *k_GalleryHelpMovies[cursor];
          break;
        default: break;
      }
    }
  } else if (w->menuState == kGalleryTracks) {
    h = kHelpTracks;
  }
  Gfx_BeginObject(g, g_Gfx.ptr(), k_GalleryShape->help_depth);
  Menu_ShowMesString(g, Ptr<const char>(k_GalleryHelpName.addr), h, 1);
  Gfx_EndObject(g, g_Gfx.ptr());
}

// Keeps the remembered path in step with the windows: a choice adds a level and a cancel removes
// one. It only leaves a result in menuResult, which the state routine picks up on an update.
void gallery_child_result(Game g, ChildResultP r) {
  const MusicSelectWorkP w = work();
  if (r->kind == kWndEventChoice) {
    // Levels past the fourth are not remembered.
    if (w->depth >= 0 && w->depth < kGalleryLevels) w->selections[w->depth] = static_cast<s8>(r->item & 0xFF);
    if (w->depth < kGalleryLevels) w->depth = w->depth + 1;
    // The sender's child must already be open when the choice is reported, since a zero here is
    // taken to mean a leaf entry.
    const u32 child = Menu_GetWindowWord12(g, ObjectP(r->sender));
    if (child == 0) {
      w->menuResult = 1;
      return;
    }
    const ObjectP c(child);
    w->currentWindow = Menu_GetWindowId(g, c);
    if (w->currentWindow == kGalleryMovies) enable_movies(g, c);
    if (w->currentWindow == kGalleryTrackList) {
      // From the next update Gallery_StateTracks runs instead of Gallery_StateMenu, so confirm
      // plays music while this list is open.
      w->menuState = kGalleryTracks;
      Menu_SetWindowFlags(g, c, kWindowTrackOn);
      Menu_ClearWindowFlags(g, c, kWindowTrackOff);
    }
  } else if (r->kind == kWndEventCancel) {
    w->depth = w->depth - 1;
    // Cancelling the root takes the depth from 0 to -1. Cancelling the track list also reports -1,
    // because Gallery_StateTracks waits for it to stop the music; other cancels only lower the
    // depth.
    if (w->depth < 0 || w->currentWindow == kGalleryTrackList) w->menuResult = -1;
  }
}

}  // namespace

GAME_BODY(Gallery_StateOpen, void, ObjectP screen) {
  const MusicSelectWorkP w = work();
  const ObjectP root = open_root(g, screen);
  if (root) {
    grey_unless(g, root, 2, (unlocks() & kUnlockRootEntry2) != 0);
    grey_unless(g, root, 4, (unlocks() & kUnlockRootEntry4) != 0);
  }
  // Without a root the screen stays here with only its header: no window can report.
  w->menuResult = 0;
  w->menuState = kGalleryMenu;
}

// Rebuilds the window chain by sending each window its remembered choice. MSG_CREATE has already
// taken the leaf off the depth, so a stored depth of 3 arrives as 2: entries 0 and 1 are replayed,
// and entry 2 only gets the cursor. Replaying the leaf as well would repeat the choice that left
// the screen.
GAME_BODY(Gallery_StateReopen, void, ObjectP screen) {
  const MusicSelectWorkP w = work();
  ObjectP window = open_root(g, screen);
  if (!window) return;  // tried again on the next update
  s32 level = 0;
  for (s32 i = 0; i < w->depth && i < kGalleryLevels; ++i) {
    choose(g, screen, window, w->selections[i]);
    const u32 child = Menu_GetWindowWord12(g, window);
    // An entry that opens no child leaves nothing further to replay.
    if (child == 0) break;
    window = ObjectP(child);
    if (Menu_GetWindowId(g, window) == kGalleryMovies) enable_movies(g, window);
    level = i + 1;
  }
  // The level counts the windows really opened, so after an early stop the cursor lands on the
  // entry remembered for the last window reached.
  if (level < kGalleryLevels) Menu_SetItemCursor(g, window, static_cast<u8>(w->selections[level]));
  w->menuResult = 0;
  w->menuState = kGalleryMenu;
}

// Keeps the picture window open only while the movie list is the deepest window, then consumes the
// pending menuResult.
GAME_BODY(Gallery_StateMenu, void, ObjectP screen) {
  const MusicSelectWorkP w = work();
  const ObjectP window = deepest(g);
  const s32 id = window ? Menu_GetWindowId(g, window) : -1;
  ObjectP side = from_handle(g, w->sideWindow);
  if (id == kGalleryMovies) {
    if (!side) {
      side = Menu_OpenChild(g, screen, kGalleryPicture, -1, -1, 0, 0, 0);
      w->sideWindow = side ? Obj_ToHandle(g, objects(), side) : 0;
    }
    // Follows the cursor on each update: list entry 3 shows background row 71.
    if (side) Menu_SetWindowBgRow(g, side, static_cast<s16>(kGalleryPictureRow + Menu_GetItemCursor(g, window)));
  } else if (side) {
    // The handle is kept. Once it stops resolving, a return to the movie list opens a new picture
    // window.
    send(g, side, MSG_CLOSE, 0);
  }
  if (w->menuResult == 1) {
    if (window) decide(g, window);
    w->menuResult = 0;
  }
  if (w->menuResult == -1) {
    // A -1 with the depth still at 0 or more is merely cleared; only backing out of the root
    // leaves the screen.
    if (w->depth < 0) w->menuState = kGalleryWaitBack;
    w->menuResult = 0;
  }
}

GAME_BODY(Gallery_StateTracks, void, ObjectP) {
  const MusicSelectWorkP w = work();
  // Confirm is tested first, so a cancel arriving in the same update stays in menuResult and is
  // handled on a later one.
  if (Input_IsConfirmPressed(g, 1) != 0) {
    const s32 cursor = Menu_GetCursor(g, g_Config.ptr(), kGalleryTrackCursor);
    if (cursor >= kGalleryTrackEntries) return;  // past the table: nothing to play
    const s32 track = *k_GalleryTracks[cursor];
    // An idle stream starts the track directly; a busy one goes through Bgm_PlayTrack with the
    // switch time.
    if (Snd_StreamIsBusy(g, g_SndStreamCtl.ptr(), 0) == 0) {
      Bgm_PlayByName(g, track, -1);
    } else {
      Bgm_PlayTrack(g, track, kSwitchTicks);
    }
  } else if (w->menuResult == -1) {
    Bgm_Stop(g, kStopTicks);
    w->menuResult = 0;
    w->menuState = kGalleryMenu;
  } else {
    const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{});
    // The button must be in both the pad's pressed bits and the current input mask.
    if ((pad->pressed & Input_GetMask(g, g_Input.ptr()) & PAD_SQUARE) != 0) Bgm_Stop(g, kStopTicks);
  }
}

GAME_BODY(Gallery_StateClose, void, ObjectP) {
  const MusicSelectWorkP w = work();
  const ObjectP root = from_handle(g, w->rootWindow);
  if (root) {
    // The child is looked up and told to close before the root that leads to it.
    const u32 child = Menu_GetWindowWord12(g, root);
    if (child != 0) send(g, ObjectP(child), MSG_CLOSE, 0);
    send(g, root, MSG_CLOSE, 0);
  }
  w->menuState = kGalleryLeave;
}

GAME_BODY(Gallery_StateLeave, void, ObjectP) {
  const MusicSelectWorkP w = work();
  if (from_handle(g, w->rootWindow)) return;
  w->rootWindow = 0;
  w->sideWindow = 0;
  // A target outside the table, such as the initial -1, requests no screen.
  if (w->target < 0 || w->target >= kGalleryTargets) return;
  const s8 screen = static_cast<s8>(*k_GalleryTargets[w->target] & 0xFF);
  Nav_Request(g, g_Nav.addr, screen, NavRequestP(w->request));
}

// Sends no close message: this state follows a cancel of the root, and it only waits until the
// root's handle stops resolving.
GAME_BODY(Gallery_StateWaitBack, void, ObjectP) {
  const MusicSelectWorkP w = work();
  if (from_handle(g, w->rootWindow)) return;
  w->rootWindow = 0;
  w->sideWindow = 0;
  w->menuState = kGalleryBack;
}

// The state does not change, so the request is repeated on each update for as long as the screen
// keeps receiving them.
GAME_BODY(Gallery_StateBack, void, ObjectP) { Nav_Request(g, g_Nav.addr, kScreenModeSelect, NavRequestP{}); }

GAME_BODY(Gallery_Handler, void, ObjectP o, u8 msg, u32 arg) {
  if (msg > kGalleryLastMessage) return;
  const MusicSelectWorkP w = work();
  switch (msg) {
    case MSG_CREATE:
      Mes_ClearState(g);
      Menu_SetCursor(g, g_Config.ptr(), kGalleryTrackCursor, 0);
      // Backing out leaves the depth at -1, so the next visit starts afresh; leaving through a
      // choice keeps the depth and leads to the reopening state.
      if (*g_MusicSelectVisited == 0 || w->depth < 0) {
        for (s8& s : w->selections) s = 0;
        w->depth = 0;
        w->target = -1;
        w->menuState = kGalleryOpen;
        *g_MusicSelectVisited = 1;
      } else {
        w->depth = w->depth - 1;
        w->menuState = kGalleryReopen;
      }
      break;
    case MSG_UPDATE:
      // Checks both the range and the entry, as an empty slot must not be called.
      if (w->menuState < kGalleryStates && *g_GalleryStateTable[w->menuState] != 0)
        call_guest<GalleryStateSig>(g, *g_GalleryStateTable[w->menuState], o);
      break;
    case MSG_CHILD_RESULT:
      if (arg != 0) gallery_child_result(g, ChildResultP(arg));
      break;
    case MSG_FRONT_DRAW:
      Gfx_BeginObject(g, g_Gfx.ptr(), k_GalleryShape->header_depth);
      MsgText_Draw(g);
      Gfx_EndObject(g, g_Gfx.ptr());
      help_line(g);
      break;
    default: break;
  }
}
GAME_BODY_AT_WORD(Gallery_Handler, g_ObjClassTable[kScreenGallery].at(&ObjClassRecord::handler).addr());
