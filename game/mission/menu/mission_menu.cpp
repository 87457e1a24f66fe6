// The game menu object. Each state watches the window it opened: while the window is open the
// menu shows the help of the item under its cursor; once the window has closed the menu acts on
// the remembered cursor of that window (the choice) or on the back button (the step). The
// destroy step is the one place that resumes the world and the sounds and asks for the next
// screen.
#include <array>

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/music/music.h"
#include "game/frontend/menu_cursor.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/menu/window/window.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/flow/sortie.h"
#include "game/mission/menu/mission_menu.h"
#include "game/mission/mission.h"
#include "game/player/camera.h"
#include "game/replay/replay.h"
#include "game/replay/replay_playback.h"
#include "game/replay/replay_record.h"
#include "game/replay/track_recorder.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/sound/manager/stream_control.h"

namespace {

// Chosen values of the game's data.
constexpr f32 kMenuReplayFade = 30.0f;  // the fade back from the replay
constexpr f32 kMenuDepth = 5.0f;        // the menu's object depth
constexpr u8 kMenuReplayFadeMode = 2;

constexpr s16 kMenuMusicFrames = 9000;  // five minutes at 30 Hz
constexpr u8 kMenuOverlayMenu = 4, kMenuOverlayGame = 3;
constexpr u32 kMenuBackSound = 0x04000000;
// Values of close_request: 1 for START seen in menu_update, 2 for MSG_CLOSE received by the
// handler. Most states test only for nonzero; menu_editor tells them apart.
constexpr u8 kMenuCloseStart = 1, kMenuCloseMessage = 2;
constexpr s32 kMenuSelectionClass = 11;
constexpr u8 kMenuRunWorld = 0;
// At 30 Hz this is eight seconds.
constexpr s32 kMenuReplayReady = 240;  // recorded frames before the replay may be watched
constexpr u8 kMenuCameraDefault = 2;
constexpr s32 kMenuCommandOpenItem = 5;
constexpr u8 kMenuMissionTitleShift = 2;  // the work block's state that shows the second title
constexpr s32 kMenuSecondTitle = 456;
constexpr u32 kMenuPageItemHidden = kItemHidden | kItemGreyed;
constexpr s32 kMenuCustomItem = 9;  // the control page's item of the custom preset

// Windows.
constexpr s32 kWinRetry = 22, kWinRetryChoice = 23, kWinConfirmA = 24, kWinConfirmB = 25, kWinOptions = 44,
              kWinView = 46, kWinHud = 47, kWinHud2 = 48, kWinMode = 50, kWinPreset = 51, kWinSwapA = 52,
              kWinSwapB = 53, kWinMusic = 55, kWinSound1 = 56, kWinSound2 = 57, kWinCompanion = 58, kWinEditor = 59,
              kWinPause = 60, kWinVersus = 126, kWinVersusQuit = 127;
// Item 2 gives window 23 (kWinRetryChoice), item 3 gives 24 (kWinConfirmA) and item 4 gives 25
// (kWinConfirmB), so these window ids must stay consecutive.
constexpr s32 kWinPauseAnswerBase = 21;  // the answer of pause item i is window 21 + i's cursor

// Messages.
constexpr s32 kMesOptions = 5288, kMesVersusQuit = 5433, kMesVersusPage = 5379, kMesRetryChoice = 5084,
              kMesPauseConfirm = 5100, kMesRetryConfirmA = 5103, kMesRetryConfirmB = 5302, kMesEditor = 5303,
              kMesLeaveSave = 5550, kMesLeaveSure = 5551;

// Screens.
constexpr s8 kNavHome = 7, kNavCampaign = 13, kNavMissionEnd = 10, kNavRetry = 12, kNavSave = 24;

// Indexed by state / 4, so the numeric values of the states decide which window's cursor becomes
// MenuFrame::item. A group of -1 leaves the item at 0.
constexpr std::array<s32, kMenuGroups> kMenuGroupWindows = {kWinOptions, kWinPause, kWinRetry, -1};
constexpr std::array<s32, kMenuRetryItems> kMenuRetryHelp = {5104, 5105, 5106};
// The first three are bases to which the cursor of the matching window in kMenuPageWindowIds is
// added; the fourth is used as it is.
constexpr std::array<s32, kMenuPageItems> kMenuPageHelp = {5292, 5295, 5298, 5301};
constexpr std::array<s32, kMenuPageWindows> kMenuPageWindowIds = {kWinView, kWinMode, kWinMusic};
constexpr std::array<u32, 2> kMenuSelectRecord = {0, 1};

ConfigP menu_config() { return g_Config.ptr(); }
s32 menu_cursor(Game g, s32 window) { return Menu_GetCursor(g, menu_config(), window); }
void menu_set_cursor(Game g, s32 window, s32 v) { Menu_SetCursor(g, menu_config(), window, static_cast<u8>(v)); }
// The result byte carries the player's decision from the state functions to menu_destroy, which
// turns it into a screen request.
void menu_result(Game g, u8 v) { Config_SetByte337(g, menu_config(), v); }
u8 menu_get_result(Game g) { return Config_GetByte337(g, menu_config()); }
ObjectP menu_object(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }
// Accepts an empty object, so callers can pass a handle lookup straight in even when the window
// has already gone.
void menu_kill(Game g, ObjectP o) {
  if (o) Obj_SetState(g, o, OBJ_DYING);
}
u32 menu_pressed(Game g) {
  const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{});
  return pad->pressed & Input_GetMask(g, g_Input.ptr());
}
ObjectP menu_open(Game g, ObjectP self, s32 id) { return Menu_OpenChild(g, self, id, -1, -1, 0, 0, 0); }
// A window that takes over as the main window: its choices keep it open, its handle is kept.
void menu_take_main(Game g, MissionMenuWorkP w, ObjectP window) {
  // A window that failed to open is skipped here, but its handle is still stored, so the work area
  // does not keep the previous window.
  if (window) Menu_SetWindowFlags(g, window, kWndKeepOnChildChoice);
  w->main_window = Obj_ToHandle(g, g_ObjectTable.ptr(), window);
}
ObjectP menu_open_at(Game g, ObjectP self, s32 id, s32 item) {
  // The new handle goes into main_window and replaces the old one. A window still open under the
  // old handle must be killed by the caller, or the menu loses track of it.
  return MissionMenu_OpenWindowAt(g, self, id, item, mission_menu_work(self).at(&MissionMenuWork::main_window));
}
// Reopens a window at an item and has it open that item's child with the child's cursor on 1.
void menu_reopen(Game g, ObjectP self, s32 id, s32 item) {
  const ObjectP window = menu_open_at(g, self, id, item);
  if (!window) return;
  GuestFrame f(g);
  const Ptr<WindowCommand> command = f.alloc<WindowCommand>();
  guest_fill(command, 0, sizeof(WindowCommand));
  command->command = kMenuCommandOpenItem;
  command->item = static_cast<s16>(item);
  command->child_item = 1;
  Obj_Send(g, self, window, MSG_CHILD_RESULT, command.addr());
}
// A window open and taking input (START and the close request act only then).
bool menu_window_active(Game g, ObjectP window) { return window && Menu_GetResult(g, window) == kWndStateActive; }
// In the other kinds a close request does not end the menu from the option states.
bool menu_closes_on_request(s8 kind) { return kind == kMenuKindPause || kind == kMenuKindVersus; }

// The three volumes: the saved ones back into their windows and settings, or all at 15.
void menu_set_volumes(Game g, s32 music, s32 sound1, s32 sound2) {
  // The cursor is set along with the setting because menu_follow_volumes copies any cursor that
  // differs back into the setting. The apply calls take no volume, so the setting is stored before
  // each of them.
  menu_set_cursor(g, kWinMusic, music);
  Config_SetMusicVolume(g, menu_config(), static_cast<u8>(music));
  Snd_ApplyMusicVolume(g, g_SndStreamCtl.ptr());
  menu_set_cursor(g, kWinSound1, sound1);
  Config_SetByte7060(g, menu_config(), static_cast<u8>(sound1));
  Snd_ApplyVolumeSetting1(g, g_SoundManager.ptr());
  menu_set_cursor(g, kWinSound2, sound2);
  Config_SetByte7061(g, menu_config(), static_cast<u8>(sound2));
  Snd_ApplyVolumeSetting2(g, g_SoundManager.ptr());
}
void menu_restore_volumes(Game g, MissionMenuWorkP w) {
  // The saved values are those read at creation or those of the last accepted sound page.
  menu_set_volumes(g, w->volumes[0], w->volumes[1], w->volumes[2]);
}

// Each volume follows its value window at once.
void menu_follow_volumes(Game g) {
  const ConfigP c = menu_config();
  const s32 music = menu_cursor(g, kWinMusic), sound1 = menu_cursor(g, kWinSound1), sound2 = menu_cursor(g, kWinSound2);
  // Comparing first keeps an unchanged volume from being applied again on every update.
  if (music != Config_GetMusicVolume(g, c)) {
    Config_SetMusicVolume(g, c, static_cast<u8>(music));
    Snd_ApplyMusicVolume(g, g_SndStreamCtl.ptr());
  }
  if (sound1 != Config_GetByte7060(g, c)) {
    Config_SetByte7060(g, c, static_cast<u8>(sound1));
    Snd_ApplyVolumeSetting1(g, g_SoundManager.ptr());
  }
  if (sound2 != Config_GetByte7061(g, c)) {
    Config_SetByte7061(g, c, static_cast<u8>(sound2));
    Snd_ApplyVolumeSetting2(g, g_SoundManager.ptr());
  }
}

// The camera in its default set-up for a view mode.
void menu_set_camera(Game g, s32 view) {
  GuestFrame f(g);
  const CameraParamsP params = f.alloc<CameraParams>();
  Camera_DefaultParams(g, params);
  params->mode = kMenuCameraDefault;
  Camera_SetMode(g, view, params.addr());
  Camera_UpdateFromActive(g);
}

// The 16 bytes of the active control map from the mode and preset options.
void menu_commit_active_map(Game g) {
  const ConfigP c = menu_config();
  // Reads the mode and preset from the settings, not from the windows, so callers must store bytes
  // 7055 and 7056 before calling.
  const Ptr<u8> map = ControlMap_Preset(g, Config_GetByte7055(g, c), Config_GetByte7056(g, c));
  for (s32 slot = 0; slot < kControlSlots; ++slot) Config_SetOptionByte7064(g, c, static_cast<s8>(slot), map[slot]);
}

void menu_request(Game g, s8 screen, u8 presence = 0, s8 arg_a = 0, s8 arg_b = 0, s8 arg_d = 0) {
  // Without presence bits the request goes out with no argument block, and arg_a, arg_b and arg_d
  // are ignored.
  if (!presence) {
    Nav_Request(g, g_Nav.addr, screen, NavRequestP{});
    return;
  }
  GuestFrame f(g);
  const NavRequestP args = f.alloc<NavRequest>();
  // Cleared first so that fields not filled below hold no leftovers from the frame memory.
  Nav_ClearRequest(g, args);
  args->presence = presence;
  args->arg_a = arg_a;
  args->arg_b = arg_b;
  args->arg_d = arg_d;
  Nav_Request(g, g_Nav.addr, screen, args);
}

// Picks the kind of menu from the creation word and the play mode, opens its first window, then
// loads the settings into the windows' cursors and notes the values needed for a later cancel or
// comparison.
void menu_create(Game g, ObjectP self) {
  const MissionMenuWorkP w = mission_menu_work(self);
  const ConfigP c = menu_config();
  // The user word is the address of the creation word; with no address the value is 0 and the
  // options menu opens.
  const Ptr<s32> user(self->user_word);
  const s32 value = user ? *user : 0;
  menu_result(g, kMenuResultNone);
  w->close_request = 0;
  // -1 means no countdown was started. It must differ from 0, which tells menu_destroy that the
  // countdown ran out and stopped the music.
  w->countdown = -1;
  ObjectP main;
  // Tested before the plain pause case, which has the same creation value and would otherwise take
  // it.
  if (value == 1 && Config_GetPlayMode(g, c) == 2) {
    Menu_OverlaySetMode(g, kMenuOverlayMenu);
    main = menu_open(g, self, kWinVersus);
    w->state = kMenuOptions;
    w->kind = kMenuKindVersus;
  } else if (value == 1) {
    Menu_OverlaySetMode(g, kMenuOverlayMenu);
    main = menu_open(g, self, kWinPause);
    w->state = kMenuPause;
    w->kind = kMenuKindPause;
    // The stream pause and the suspended sound slots are both undone in menu_destroy, the slots
    // only when the game resumes.
    Snd_StreamSetPaused(g, g_SndStreamCtl.ptr(), 0, 1);
    w->countdown = kMenuMusicFrames;
    Snd_SuspendSlots(g, g_SoundManager.ptr());
  } else if (value == 2) {
    main = menu_open(g, self, kWinRetry);
    if (main) Menu_SetWindowFlags(g, main, kWndNoCancel);
    w->state = kMenuRetry;
    w->kind = kMenuKindRetry;
  } else {
    main = menu_open(g, self, kWinOptions);
    w->state = kMenuOptions;
    w->kind = kMenuKindOptions;
  }
  // The custom control maps of the saved options.
  const Ptr<u8> states = ControlMap_PresetStates(g);
  for (s8 mode = 0; mode < kControlModes; ++mode) {
    const s8 saved = Config_GetOptionByte7062(g, c, mode);
    states[mode] = static_cast<u8>(saved);
    // A mode with no saved custom map keeps what its custom preset already holds.
    if (!saved) continue;
    const Ptr<u8> custom = ControlMap_Preset(g, mode, kControlCustomPreset);
    for (s8 slot = 0; slot < kControlSlots; ++slot)
      custom[slot] = static_cast<u8>(Config_GetOptionGrid(g, c, mode, slot));
  }
  menu_take_main(g, w, main);
  Mes_ClearState(g);

  // The windows' cursors are the working copy of the settings: pages edit them, and
  // menu_page_closed either stores them or loads them again from the settings.
  menu_set_cursor(g, kWinOptions, 0);
  menu_set_cursor(g, kWinView, Config_GetByte7052(g, c));
  menu_set_cursor(g, kWinHud, Config_GetByte7053(g, c));
  menu_set_cursor(g, kWinHud2, Config_GetByte7054(g, c));
  menu_set_cursor(g, kWinMode, Config_GetByte7055(g, c));
  menu_set_cursor(g, kWinPreset, Config_GetByte7056(g, c));
  menu_set_cursor(g, kWinSwapA, Config_GetByte7057(g, c));
  menu_set_cursor(g, kWinSwapB, Config_GetByte7058(g, c));
  menu_set_cursor(g, kWinMusic, Config_GetMusicVolume(g, c));
  menu_set_cursor(g, kWinSound1, Config_GetByte7060(g, c));
  menu_set_cursor(g, kWinSound2, Config_GetByte7061(g, c));

  w->step = 0;
  w->panel_counter = 0;
  w->confirm_window = 0;
  w->settings_changed = 0;
  w->message = kMesOptions;
  // Aircraft, byte 333 and colour are kept for two uses: restoring them when a selection is
  // cancelled, and telling in menu_destroy whether they changed.
  w->aircraft = Config_CurrentAircraft(g, c);
  w->byte333 = Config_GetByte333(g, c);
  w->colour = Config_CurrentColour(g, c);
  // Relies on the three volume windows having consecutive ids, 55 to 57, and on their cursors
  // having been set just above.
  for (s32 i = 0; i < 3; ++i) w->volumes[i] = static_cast<s8>(menu_cursor(g, kWinMusic + i));
}

// The per-frame context of a state.
struct MenuFrame {
  // Filled once per update. A window opened or killed by a state function shows up in main and
  // child only on the next update.
  Game g;
  ObjectP self;
  MissionMenuWorkP w;
  ObjectP main;   // the main window, 0 when it has gone
  ObjectP child;  // its open child window, 0 when none
  s32 item;       // the remembered cursor of the group's window
  void close() const { Obj_SetState(g, self, OBJ_DYING); }
  void close_with(u8 result) const {
    // Stored before the object is set dying because menu_destroy reads it.
    menu_result(g, result);
    close();
  }
};

// Three situations are told apart by the windows: a child is open, the pause window is alone, or
// it has closed and the remembered item is the choice.
void menu_pause(const MenuFrame& f) {
  const Game g = f.g;
  const MissionMenuWorkP w = f.w;
  if (f.main && f.child) {
    w->state = kMenuPauseChild;
    if (f.item == 3) {
      // The question starts on answer 1, which menu_pause_child takes as a refusal. Both the
      // remembered cursor and the window already open have to be set.
      menu_set_cursor(g, kWinConfirmA, 1);
      Menu_SetItemCursor(g, f.child, 1);
    }
  } else if (f.main) {
    // The replay item is ungreyed and then greyed again while fewer than 240 frames are recorded,
    // so it becomes available as soon as the count is reached.
    Menu_RowClearFlagsById(g, kWinPause, kItemGreyed, 1);
    if (Replay_GetFrameCounter(g) < static_cast<u32>(kMenuReplayReady))
      Menu_RowSetFlagsById(g, kWinPause, kItemGreyed, 1);
    // The cancel flag can be read only while the window exists, so it is copied to step on each
    // update and still tells cancel from choice after the window has gone.
    w->step = static_cast<s8>(MissionMenu_WindowCancelled(g, f.main));
    if (w->close_request && menu_window_active(g, f.main)) {
      // A close request is treated like a cancel: the window is killed and step 1 makes a later
      // update resume the game.
      menu_kill(g, f.main);
      w->step = 1;
    }
  } else if (w->step) {
    f.close_with(kMenuResultResume);
  } else if (f.item == 1) {
    Replay_Start(g, 0, 1, 0);
    Menu_OverlaySetMode(g, kMenuOverlayGame);
    w->state = kMenuReplay;
  } else if (f.item == 0) {
    // Takes over main_window; the pause window has already closed by this point.
    menu_open_at(g, f.self, kWinOptions, 0);
    w->state = kMenuOptions;
  } else if (f.item == 4) {
    f.close_with(kMenuResultResume);
  }
}

void menu_pause_child(const MenuFrame& f) {
  const Game g = f.g;
  const MissionMenuWorkP w = f.w;
  if (f.child) {
    if (w->close_request && menu_window_active(g, f.main)) {
      // No result is set here because both sources of a close request, START and MSG_CLOSE, have
      // already stored kMenuResultResume.
      menu_kill(g, f.child);
      f.close();
    }
    if (f.item == 2)
      w->message = kMesRetryChoice + menu_cursor(g, kWinRetryChoice);
    else if (f.item == 3 || f.item == 4)
      w->message = kMesPauseConfirm;
    w->step = static_cast<s8>(MissionMenu_WindowCancelled(g, f.child));
    return;
  }
  if (w->step) {
    // The child was cancelled, so the pause window carries on. The step is cleared because
    // menu_pause reads a set step as a cancel of the pause window itself.
    w->state = kMenuPause;
    w->step = 0;
    return;
  }
  const s32 answer = menu_cursor(g, kWinPauseAnswerBase + f.item);
  if (f.item == 2) {
    // Answer 0 retries at once. Any other answer closes the pause window and starts the aircraft
    // selection, which decides later whether a retry follows.
    if (answer == 0) {
      f.close_with(kMenuResultRetry);
    } else {
      menu_kill(g, f.main);
      w->state = kMenuSelectStart;
    }
  } else if (f.item == 3) {
    if (answer == 0)
      f.close_with(kMenuResultQuit);
    else
      w->state = kMenuPause;
  } else if (f.item == 4) {
    f.close();
  }
}

void menu_replay(const MenuFrame& f) {
  const Game g = f.g;
  // While the replay runs the menu does nothing else; its draw function shows the replay overlay
  // instead of the help text.
  if (!Replay_IsFinished(g)) return;
  Fade_Start(g, g_Fader.ptr(), kMenuReplayFadeMode, kMenuReplayFade);
  Menu_OverlaySetMode(g, kMenuOverlayMenu);
  // The cursor returns to item 1, the one that started the replay.
  menu_open_at(g, f.self, kWinPause, 1);
  f.w->state = kMenuPause;
  Replay_ResumeRecording(g);
  // For views 0 to 2 the camera is set up again; above that only the view option is written back
  // from its window.
  const s32 view = Config_GetByte322(g, menu_config());
  if (view > 2)
    Config_SetByte7052(g, menu_config(), static_cast<u8>(menu_cursor(g, kWinView)));
  else
    menu_set_camera(g, view);
}

void menu_retry(const MenuFrame& f) {
  const Game g = f.g;
  const MissionMenuWorkP w = f.w;
  // An item past the help table (a remembered cursor from the saved bytes) keeps the message.
  if (f.item >= 0 && f.item < kMenuRetryItems) w->message = (*k_MissionMenuRetryHelp)[f.item];
  if (f.main && !f.child) {
    // Set on each update while the window is alone, and again in menu_retry_child while its child
    // is open.
    Menu_SetWindowFlags(g, f.main, kWndNoCancel);
    w->step = static_cast<s8>(MissionMenu_WindowCancelled(g, f.main));
  } else if (f.main) {
    w->state = kMenuRetryChild;
    if (f.item != 0) {
      // Item 1 sets window 24 and item 2 sets window 25, so both quit questions start on the
      // refusing answer. Item 0 keeps its remembered cursor.
      menu_set_cursor(g, kWinRetryChoice + f.item, 1);
      Menu_SetItemCursor(g, f.child, 1);
    }
  } else if (f.item == 1 || f.item == 2) {
    const s32 id = f.item == 1 ? kWinConfirmA : kWinConfirmB;
    menu_open_at(g, f.self, id, 1);
    // Remembered because menu_retry_confirm must read this window's cursor after the window has
    // closed.
    w->confirm_window = id;
    w->state = kMenuRetryConfirm;
  } else {
    f.close_with(kMenuResultQuit);
  }
}

void menu_retry_child(const MenuFrame& f) {
  const Game g = f.g;
  const MissionMenuWorkP w = f.w;
  // Repeated here because menu_retry does not run while the child is open.
  if (f.main) Menu_SetWindowFlags(g, f.main, kWndNoCancel);
  if (f.child) {
    if (f.item == 0)
      w->message = kMesRetryChoice + menu_cursor(g, kWinRetryChoice);
    else if (f.item == 1)
      w->message = kMesRetryConfirmA;
    else if (f.item == 2)
      w->message = kMesRetryConfirmB;
    w->step = static_cast<s8>(MissionMenu_WindowCancelled(g, f.child));
    return;
  }
  // Handled before the answer is read: a cancelled child still has a remembered cursor, which
  // would otherwise count as a choice.
  if (w->step) {
    w->state = kMenuRetry;
    w->step = 0;
    return;
  }
  // Item 0 reads window 23, item 1 window 24 and item 2 window 25.
  const s32 answer = menu_cursor(g, kWinRetryChoice + f.item);
  if (f.item == 0) {
    if (answer != 0) {
      menu_kill(g, f.main);
      w->state = kMenuSelectStart;
    } else {
      f.close_with(kMenuResultRetry);
    }
  } else if (f.item == 1 || f.item == 2) {
    if (answer == 0)
      f.close_with(f.item == 1 ? kMenuResultQuit : kMenuResultQuitHome);
    else
      w->state = kMenuRetry;
  }
}

void menu_retry_confirm(const MenuFrame& f) {
  const Game g = f.g;
  const MissionMenuWorkP w = f.w;
  if (f.main) {
    w->step = static_cast<s8>(MissionMenu_WindowCancelled(g, f.main));
  } else if (menu_cursor(g, w->confirm_window) != 0 || w->step) {
    // Reached by the refusing answer or by a cancel; the retry window is opened afresh on its
    // first item.
    menu_open_at(g, f.self, kWinRetry, 0);
    w->step = 0;
    w->state = kMenuRetry;
  } else {
    // The item still comes from the retry window's remembered cursor, which opening the confirm
    // window did not touch. It tells the two kinds of quitting apart.
    f.close_with(f.item == 1 ? kMenuResultQuit : kMenuResultQuitHome);
  }
}

void menu_options(const MenuFrame& f) {
  const Game g = f.g;
  const MissionMenuWorkP w = f.w;
  // A child under the main window means the player has entered a page; menu_option_page takes over
  // from the next update.
  if (f.main && f.child) {
    w->state = kMenuOptionPage;
    if (f.item == 1) {
      // Restarts the count that menu_control_page passes to the preview.
      w->panel_counter = 0;
      const ObjectP companion = menu_open(g, f.self, kWinCompanion);
      if (companion) w->companion_window = Obj_ToHandle(g, g_ObjectTable.ptr(), companion);
    } else if (f.item == 3) {
      // The quit question starts on the refusing answer, as in the pause menu.
      menu_set_cursor(g, kWinConfirmB, 1);
      Menu_SetItemCursor(g, f.child, 1);
    }
    return;
  }
  if (f.main) {
    w->step = static_cast<s8>(MissionMenu_WindowCancelled(g, f.main));
    // Items use consecutive messages from 5288, so item 2 shows 5290; only item 3 of the versus
    // menu has its own.
    w->message = w->kind == kMenuKindVersus && f.item == 3 ? kMesVersusQuit : kMesOptions + f.item;
    if (menu_closes_on_request(w->kind) && w->close_request && menu_window_active(g, f.main)) {
      menu_kill(g, f.main);
      // Step 2 marks a close request, as against step 1 for a cancel. In the pause menu, 2 resumes
      // the game and 1 goes back to the pause window.
      w->step = 2;
    }
    return;
  }
  if (f.item < 3 || w->step != 0) {
    if (w->kind == kMenuKindOptions) {
      w->state = kMenuLeaving;
      // menu_leaving uses step as its own state and expects to begin at 0.
      w->step = 0;
    } else if (w->kind == kMenuKindVersus) {
      f.close_with(kMenuResultResume);
    } else if (w->step == 2) {
      f.close_with(kMenuResultResume);
    } else {
      menu_open_at(g, f.self, kWinPause, 0);
      w->step = 0;
      w->state = kMenuPause;
    }
  } else if (w->kind != kMenuKindVersus) {
    w->state = kMenuLeaving;
    w->step = 0;
  }
}

void menu_page_message(const MenuFrame& f) {
  const Game g = f.g;
  const MissionMenuWorkP w = f.w;
  if (f.item > 2) {
    if (w->kind == kMenuKindVersus) w->message = kMesVersusPage;
    // An item past the help table (a remembered cursor from the saved bytes) keeps the message.
    else if (f.item < kMenuPageItems)
      w->message = (*k_MissionMenuPageHelp)[f.item];
  } else if (f.item >= 0) {
    // With item 1 and the mode window's cursor on 1, the message is 5295 + 1 = 5296.
    w->message = (*k_MissionMenuPageHelp)[f.item] + menu_cursor(g, (*k_MissionMenuPageWindows)[f.item]);
  }
}

// The control page while it is open: the custom preset's item, the preview, and SQUARE into the
// editor.
void menu_control_page(const MenuFrame& f, ObjectP page, u32 pressed) {
  const Game g = f.g;
  const MissionMenuWorkP w = f.w;
  const ConfigP c = menu_config();
  if (ControlMap_HasCustom(g, menu_cursor(g, kWinMode))) {
    Menu_ItemClearFlags(g, page, kMenuPageItemHidden, kMenuCustomItem);
  } else {
    Menu_ItemSetFlags(g, page, kMenuPageItemHidden, kMenuCustomItem);
    // The custom preset cannot stay selected once its item is hidden, for instance after switching
    // to a mode without a custom map.
    if (menu_cursor(g, kWinPreset) == kControlCustomPreset) menu_set_cursor(g, kWinPreset, 0);
  }
  // Called before the counter is raised, so the first call after the page opens receives 0.
  MissionMenu_SyncControlPreview(g, w->panel_counter);
  w->panel_counter += 1;
  if (pressed & PAD_SQUARE) {
    // Opening the editor resets both swap options to 0, in the settings as well as in the windows.
    Config_SetByte7057(g, c, 0);
    Config_SetByte7058(g, c, 0);
    menu_set_cursor(g, kWinSwapA, Config_GetByte7057(g, c));
    menu_set_cursor(g, kWinSwapB, Config_GetByte7058(g, c));
    // The mode is stored straight away, although the page itself has not been accepted.
    Config_SetByte7055(g, c, static_cast<u8>(menu_cursor(g, kWinMode)));
    // The main window, the page and the companion are all killed before the editor's handle
    // replaces the main window's.
    menu_kill(g, f.main);
    menu_kill(g, page);
    menu_kill(g, menu_object(g, w->companion_window));
    w->state = kMenuEditor;
    menu_open_at(g, f.self, kWinEditor, 0);
    // The editor shares this counter with the control page, so it has to start again from 0.
    w->panel_counter = 0;
  } else if (pressed & PAD_SELECT) {
    // SELECT resets only the cursors; the settings follow when the page is closed without a
    // cancel.
    for (s32 id : {kWinMode, kWinPreset, kWinSwapA, kWinSwapB}) menu_set_cursor(g, id, 0);
  }
}

// Volumes are heard while they are edited, so backing out must undo them. Step 0 is editing, 1
// means the back button has restored the volumes, and 2 means the page has been told to close.
void menu_sound_page(const MenuFrame& f, ObjectP page, u32 pressed) {
  const Game g = f.g;
  const MissionMenuWorkP w = f.w;
  // The window's own cancel is switched off because the back button is handled below.
  Menu_SetWindowFlags(g, page, kWndNoCancel);
  if (w->step == 0) menu_follow_volumes(g);
  if (w->step == 1) {
    // Sent on the update after the back press. The step stays nonzero, so menu_page_closed treats
    // the page as cancelled.
    Obj_Send(g, f.self, page, MSG_CLOSE, 0);
    Sfx_Trigger(g, g_SoundManager.ptr(), kMenuBackSound, Ptr<const Vec4>{}, 0, 0);
    w->step = 2;
  } else if (Input_IsBackPressed(g, 0)) {
    w->step = 1;
    menu_restore_volumes(g, w);
  } else if (pressed & PAD_SELECT) {
    menu_set_volumes(g, 15, 15, 15);
  }
}

// Settles the page that has just closed. A nonzero step means it was cancelled and the cursors are
// loaded again from the settings; otherwise the cursors are stored and the settings are marked as
// changed.
void menu_page_closed(const MenuFrame& f) {
  const Game g = f.g;
  const MissionMenuWorkP w = f.w;
  const ConfigP c = menu_config();
  menu_kill(g, menu_object(g, w->companion_window));
  // Set before the switch because the quit case may replace it with kMenuLeaving.
  w->state = kMenuOptions;
  switch (f.item) {
    case 0:
      if (w->step) {
        menu_set_cursor(g, kWinView, Config_GetByte7052(g, c));
        menu_set_cursor(g, kWinHud, Config_GetByte7053(g, c));
        menu_set_cursor(g, kWinHud2, Config_GetByte7054(g, c));
        break;
      }
      w->settings_changed = 1;
      Config_SetByte7052(g, c, static_cast<u8>(menu_cursor(g, kWinView)));
      if (Config_GetByte322(g, c) <= 2) menu_set_camera(g, menu_cursor(g, kWinView));
      Config_SetByte7053(g, c, static_cast<u8>(menu_cursor(g, kWinHud)));
      Config_SetByte7054(g, c, static_cast<u8>(menu_cursor(g, kWinHud2)));
      break;
    case 1:
      if (w->step) {
        menu_set_cursor(g, kWinMode, Config_GetByte7055(g, c));
        menu_set_cursor(g, kWinPreset, Config_GetByte7056(g, c));
        menu_set_cursor(g, kWinSwapA, Config_GetByte7057(g, c));
        menu_set_cursor(g, kWinSwapB, Config_GetByte7058(g, c));
        break;
      }
      w->settings_changed = 1;
      Config_SetByte7055(g, c, static_cast<u8>(menu_cursor(g, kWinMode)));
      Config_SetByte7056(g, c, static_cast<u8>(menu_cursor(g, kWinPreset)));
      Config_SetByte7057(g, c, static_cast<u8>(menu_cursor(g, kWinSwapA)));
      Config_SetByte7058(g, c, static_cast<u8>(menu_cursor(g, kWinSwapB)));
      // Comes after the mode and preset are stored, since the map is taken from those settings.
      menu_commit_active_map(g);
      break;
    case 2:
      if (w->step) {
        menu_restore_volumes(g, w);
        break;
      }
      w->settings_changed = 1;
      // The settings already hold the new volumes through menu_follow_volumes. Only the copy used
      // for undoing is renewed, so a later cancel returns to these values.
      w->volumes[0] = Config_GetMusicVolume(g, c);
      w->volumes[1] = Config_GetByte7060(g, c);
      w->volumes[2] = Config_GetByte7061(g, c);
      break;
    case 3: {
      if (w->step) break;
      // Answer 0 means yes; any other value returns to the options.
      if (menu_cursor(g, w->kind == kMenuKindVersus ? kWinVersusQuit : kWinConfirmB) != 0) break;
      menu_result(g, kMenuResultQuitHome);
      // A menu opened over a running game closes at once and menu_destroy asks for the screen.
      // Otherwise kMenuLeaving runs first, since it may offer to save.
      if (menu_closes_on_request(w->kind)) {
        f.close();
      } else {
        menu_kill(g, f.main);
        w->state = kMenuLeaving;
      }
      break;
    }
    default: break;
  }
  w->step = 0;
}

void menu_option_page(const MenuFrame& f, u32 pressed) {
  const Game g = f.g;
  const MissionMenuWorkP w = f.w;
  menu_page_message(f);
  const ObjectP page = f.child;
  if (!page) {
    menu_page_closed(f);
    return;
  }
  // Read only while step is 0, so that the steps of menu_sound_page are not overwritten by the
  // window's flag.
  if (w->step == 0) w->step = static_cast<s8>(MissionMenu_WindowCancelled(g, page));
  if (f.item == 0) {
    if (pressed & PAD_SELECT)
      for (s32 id : {kWinView, kWinHud, kWinHud2}) menu_set_cursor(g, id, 0);
  } else if (f.item == 1) {
    menu_control_page(f, page, pressed);
  } else if (f.item == 2) {
    menu_sound_page(f, page, pressed);
  }
  if (menu_closes_on_request(w->kind) && w->close_request) {
    // Volumes are the one page whose edits are already live. The other pages have changed only
    // cursors, which are dropped with the menu.
    if (f.item == 2) menu_restore_volumes(g, w);
    menu_kill(g, menu_object(g, w->companion_window));
    menu_kill(g, page);
    f.close_with(kMenuResultResume);
  }
}

// Steps: 0 decides whether to ask, 1 offers to save, 2 asks whether to leave without saving, -1
// requests the next screen and -2 requests the save screen.
void menu_leaving(const MenuFrame& f) {
  const Game g = f.g;
  const MissionMenuWorkP w = f.w;
  const s8 last = Nav_GetHistory(g, g_Nav.addr, 0);
  switch (w->step) {
    // The question comes up only when a page was accepted and the menu was entered from kNavHome.
    case 0: w->step = w->settings_changed && last == kNavHome ? 1 : -1; break;
    case 1:
      w->message = kMesLeaveSave;
      if (Input_IsConfirmPressed(g, 1))
        w->step = -2;
      else if (Input_IsBackPressed(g, 1))
        w->step = 2;
      break;
    case 2:
      w->message = kMesLeaveSure;
      if (Input_IsConfirmPressed(g, 1)) {
        w->step = -1;
      } else if (Input_IsBackPressed(g, 1)) {
        // Backing out of the second question returns to a new options window, since the earlier
        // one has closed.
        menu_take_main(g, w, menu_open(g, f.self, kWinOptions));
        w->state = kMenuOptions;
        w->step = 0;
      }
      break;
    case -1: {
      // Choosing to quit overrides the way back to the campaign or mission end screen.
      const bool quit_home = menu_get_result(g) == kMenuResultQuitHome;
      if (last == kNavCampaign && !quit_home)
        menu_request(g, kNavCampaign, kNavHasD);
      else if (last == kNavMissionEnd && !quit_home)
        menu_request(g, kNavMissionEnd, kNavHasD, 0, 0, 2);
      else
        menu_request(g, kNavHome);
      break;
    }
    // The last two steps do not change step, so their request is repeated on each update until the
    // menu is gone. Here arg_b passes on the screen taken from the history.
    case -2: menu_request(g, kNavSave, kNavHasA | kNavHasB, 1, last); break;
    default: break;
  }
}

void menu_editor(const MenuFrame& f) {
  const Game g = f.g;
  const MissionMenuWorkP w = f.w;
  const ConfigP c = menu_config();
  if (f.main) {
    // Written before each panel call, which gets the address of the message and may replace it. A
    // -1 found there after the window has closed ends the menu with a resume.
    w->message = kMesEditor;
    MissionMenu_OptionsPanel(g, f.main, w->panel_counter, w.at(&MissionMenuWork::message),
                             w->close_request == kMenuCloseMessage ? 1 : 0);
    w->panel_counter += 1;
    return;
  }
  if (w->message == -1) {
    f.close_with(kMenuResultResume);
    return;
  }
  // Goes back to item 1 with its page open. menu_options then finds the child, restarts the
  // counter and opens the companion window.
  menu_reopen(g, f.self, w->kind == kMenuKindVersus ? kWinVersus : kWinOptions, 1);
  w->state = kMenuOptions;
  // Without a custom map nothing is stored and the settings are not marked as changed.
  if (!ControlMap_HasCustom(g, -1)) return;
  Config_SetByte7055(g, c, static_cast<u8>(menu_cursor(g, kWinMode)));
  Config_SetByte7056(g, c, static_cast<u8>(menu_cursor(g, kWinPreset)));
  Config_SetByte7057(g, c, static_cast<u8>(menu_cursor(g, kWinSwapA)));
  Config_SetByte7058(g, c, static_cast<u8>(menu_cursor(g, kWinSwapB)));
  const s8 mode = static_cast<s8>(g_ControlPanel->mode);
  // The mode's preset state and all its slots are stored together; menu_create reads the slots
  // back only when that state is nonzero.
  Config_SetOptionByte7062(g, c, mode, ControlMap_PresetStates(g)[mode]);
  const Ptr<u8> custom = ControlMap_Preset(g, mode, kControlCustomPreset);
  for (s8 slot = 0; slot < kControlSlots; ++slot) Config_SetOptionGrid(g, c, mode, slot, custom[slot]);
  menu_commit_active_map(g);
  w->settings_changed = 1;
}

// Runs the aircraft selection as a separate object: spawn it, wait until its handle no longer
// resolves, then read the outcome from the current aircraft, where -1 means cancelled.
void menu_selection(const MenuFrame& f) {
  const Game g = f.g;
  const MissionMenuWorkP w = f.w;
  const ConfigP c = menu_config();
  if (w->state == kMenuSelectStart) {
    const ObjectP selection =
        Obj_SpawnClass(g, kMenuSelectionClass, 0, Vec4P{}, Vec4P{}, f.self, k_MissionMenuSelectRecord.addr);
    w->selection = Obj_ToHandle(g, g_ObjectTable.ptr(), selection);
    w->state = kMenuSelectRunning;
    // Noted again as the selection starts, for the cancel below and for the comparison in
    // menu_destroy.
    w->aircraft = Config_CurrentAircraft(g, c);
  } else if (w->state == kMenuSelectRunning) {
    if (!menu_object(g, w->selection)) w->state = kMenuSelectDone;
  } else if (Config_CurrentAircraft(g, c) == -1) {
    // Cancelled: back on the retry choice with the aircraft as it was.
    if (w->kind == kMenuKindRetry) {
      // The reopened window is told to open its child as well, so the state can go straight to the
      // child state.
      menu_reopen(g, f.self, kWinRetry, 0);
      w->state = kMenuRetryChild;
    } else {
      menu_reopen(g, f.self, kWinPause, 2);
      w->state = kMenuPauseChild;
    }
    menu_set_cursor(g, kWinRetryChoice, 1);
    Config_SetAircraft(g, c, static_cast<u8>(w->aircraft));
    Config_SetByte333(g, c, static_cast<u8>(w->byte333));
    Config_SetColour(g, c, static_cast<u8>(w->colour));
  } else {
    f.close_with(kMenuResultRetry);
  }
}

// Also protects the group table, which menu_update indexes with state / 4.
bool menu_state_known(s8 state) { return state >= kMenuOptions && state <= kMenuSelectDone; }

void menu_update(Game g, ObjectP self) {
  const MissionMenuWorkP w = mission_menu_work(self);
  // A state outside the table (a damaged work area) does nothing.
  if (!menu_state_known(w->state)) return;
  MenuFrame f{g, self, w, menu_object(g, w->main_window), ObjectP{}, 0};
  // The versus menu runs in the option states but has its own window, so it bypasses the table.
  const s32 group = w->kind == kMenuKindVersus ? kWinVersus : (*k_MissionMenuGroupWindows)[w->state / 4];
  if (group >= 0) f.item = menu_cursor(g, group);
  if (w->countdown > 0) {
    // Stops at 0 and stays there, so the music is stopped once and menu_destroy can still see that
    // the countdown ran out.
    w->countdown = static_cast<s16>(w->countdown - 1);
    if (w->countdown == 0) Bgm_Stop(g, 0);
  }
  if (f.main) f.child = ObjectP(Menu_GetWindowWord12(g, f.main));
  const u32 pressed = menu_pressed(g);
  if ((pressed & PAD_START) && menu_window_active(g, f.main)) {
    // START counts only while the main window takes input. The state function called below can act
    // on the request in the same update.
    menu_result(g, kMenuResultResume);
    w->close_request = kMenuCloseStart;
  }
  switch (w->state) {
    case kMenuOptions: menu_options(f); break;
    case kMenuOptionPage: menu_option_page(f, pressed); break;
    case kMenuLeaving: menu_leaving(f); break;
    case kMenuEditor: menu_editor(f); break;
    case kMenuPause: menu_pause(f); break;
    case kMenuPauseChild: menu_pause_child(f); break;
    case kMenuReplay: menu_replay(f); break;
    case kMenuRetry: menu_retry(f); break;
    case kMenuRetryChild: menu_retry_child(f); break;
    case kMenuRetryConfirm: menu_retry_confirm(f); break;
    case kMenuSelectStart:
    case kMenuSelectRunning:
    case kMenuSelectDone: menu_selection(f); break;
    default: break;
  }
}

// Runs for every way of closing and works only from the result byte, the kind and the values noted
// at creation.
void menu_destroy(Game g, ObjectP self) {
  const MissionMenuWorkP w = mission_menu_work(self);
  const ConfigP c = menu_config();
  const u8 result = menu_get_result(g);
  if (result != kMenuResultResume) Bgm_Stop(g, 0);
  // True for each pause menu, and for versus and retry unless the player quits to home. The plain
  // options menu has no world to resume.
  if ((w->kind != kMenuKindOptions && result != kMenuResultQuitHome) || w->kind == kMenuKindPause) {
    // Quitting from the retry menu leaves the overlay as it is, even when the aircraft is
    // unchanged.
    const bool checked = !(w->kind == kMenuKindRetry && result == kMenuResultQuit);
    const bool unchanged = Config_CurrentAircraft(g, c) == w->aircraft && Config_CurrentColour(g, c) == w->colour &&
                           Config_GetByte333(g, c) == w->byte333;
    // After a retry with another aircraft or colour the overlay is not switched back; a resume
    // switches it in each case.
    if ((checked && unchanged) || result == kMenuResultResume) Menu_OverlaySetMode(g, kMenuOverlayGame);
    TrackRec_SetFlag7384(g, g_TrackRec.ptr());
    Obj_SetRunMode(g, kMenuRunWorld);
  }
  if (w->kind == kMenuKindPause) {
    if (result == kMenuResultResume) {
      // A countdown of 0 means the music was stopped during the pause, so the stream control is
      // marked pending when play resumes.
      if (w->countdown == 0) g_SndStreamCtl->pending = 1;
      Snd_ResumeSlots(g, g_SoundManager.ptr());
    }
    // The stream pause is lifted for every result, unlike the sound slots, which stay suspended
    // unless the game resumes.
    Snd_StreamSetPaused(g, g_SndStreamCtl.ptr(), 0, 0);
  }
  menu_kill(g, menu_object(g, w->main_window));
  const bool versus = Config_GetPlayMode(g, c) == 2;
  // In versus play, quitting to home requests no screen here.
  if (result == kMenuResultQuitHome && !versus) menu_request(g, kNavHome);
  if (result != kMenuResultResume) Snd_StopAll(g, g_SoundManager.ptr(), 1);
  if (result == kMenuResultRetry) menu_request(g, kNavRetry);
  // Play mode 0 passes 2 to the mission end screen and the other modes pass 0.
  if (result == kMenuResultQuit) menu_request(g, kNavMissionEnd, kNavHasD, 0, 0, Config_GetPlayMode(g, c) == 0 ? 2 : 0);
}

void menu_draw(Game g, ObjectP self) {
  const MissionMenuWorkP w = mission_menu_work(self);
  if (!menu_state_known(w->state)) return;
  if (w->state == kMenuReplay) {
    Replay_DrawOverlay(g);
    return;
  }
  // A selection object is on screen or has just ended, or the message has been switched off with
  // -1. All early returns come before Gfx_BeginObject, so the begin and end calls stay paired.
  if (w->state == kMenuSelectRunning || w->state == kMenuSelectDone || w->message == -1) return;
  Gfx_BeginObject(g, g_Gfx.ptr(), kMenuDepth);
  s32 text = w->message;
  // The pause window shows the mission's title in place of a help message; in the shifted state
  // the id is 456 higher.
  if (w->state == kMenuPause) {
    text = Campaign_GetMissionWord2(g, Campaign_FindMission(g, Config_GetMissionId(g, menu_config())));
    if (g_MissionWork->state == kMenuMissionTitleShift) text += kMenuSecondTitle;
  }
  Menu_ShowMesString(g, k_MissionMenuMesTable.begin(), text, 1);
  // The counter is raised only by the control page and the editor, so it is above 0 once either
  // has run an update.
  if (w->panel_counter > 0) {
    const s32 list = menu_cursor(g, w->kind == kMenuKindVersus ? kWinVersus : kWinOptions);
    if (w->state == kMenuOptionPage && list == 1)
      ControlMap_DrawPreview(g);
    else if (w->state == kMenuEditor)
      ControlMap_DrawEditor(g);
  }
  Gfx_EndObject(g, g_Gfx.ptr());
}

}  // namespace

PROVISIONAL_VALUE(k_MissionMenuGroupWindows, kMenuGroupWindows);
PROVISIONAL_VALUE(k_MissionMenuRetryHelp, kMenuRetryHelp);
PROVISIONAL_VALUE(k_MissionMenuPageHelp, kMenuPageHelp);
PROVISIONAL_VALUE(k_MissionMenuPageWindows, kMenuPageWindowIds);
PROVISIONAL_STRING(k_MissionMenuMesTable, "OPTMENU");
PROVISIONAL_VALUE(k_MissionMenuSelectRecord, kMenuSelectRecord);

GAME_BODY(MissionMenu_WindowCancelled, s32, ObjectP window) {
  // Reduced to 0 or 1 because callers keep it in the narrow step field.
  return (Menu_GetWindowFlags(g, window) & kWndCancelled) ? 1 : 0;
}

GAME_BODY(MissionMenu_OpenWindowAt, ObjectP, ObjectP parent, s32 id, s32 item, Ptr<u32> handle) {
  const ObjectP window = menu_open(g, parent, id);
  // The cursor is remembered even if the window failed to open; an open window also needs its own
  // cursor set below.
  menu_set_cursor(g, id, item);
  *handle = Obj_ToHandle(g, g_ObjectTable.ptr(), window);
  if (window) {
    Menu_SetItemCursor(g, window, static_cast<u8>(item));
    Menu_SetWindowFlags(g, window, kWndKeepOnChildChoice);
  }
  return window;
}

GAME_BODY(MissionMenu_Handler, void, ObjectP o, u8 msg, u32) {
  switch (msg) {
    case MSG_CREATE: menu_create(g, o); break;
    case MSG_UPDATE: menu_update(g, o); break;
    case MSG_DESTROY: menu_destroy(g, o); break;
    case MSG_CLOSE:
      // Only records the request. The windows are closed by the state functions, which know what
      // has to be undone first.
      mission_menu_work(o)->close_request = kMenuCloseMessage;
      menu_result(g, kMenuResultResume);
      break;
    case MSG_MISSION_MENU_DRAW: menu_draw(g, o); break;
    default: break;
  }
}
