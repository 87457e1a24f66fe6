// Replay playback: start and stop around the frozen world, the per-frame controller with its
// pad controls and camera selection, the object entries of a frame record played on objects
// re-created by replay id, the loop at the last frame and the overlay.
#include "game/replay/replay_playback.h"

#include <cmath>

#include "game/engine/fade/fade.h"
#include "game/engine/input/input.h"
#include "game/engine/math/random.h"
#include "game/engine/math/vector.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/respack/respack.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/libc/libc.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/window/window_draw.h"
#include "game/mission/menu/control_map.h"
#include "game/player/aircraft_setup.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/replay/engine_sound.h"
#include "game/replay/replay_save.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/sound/sources/sources.h"
#include "game/units/targets/targets.h"

// Drives a replay one record per frame. Replay_Start saves the state it will disturb and rewinds
// the stream; Replay_Control then reads the pad, plays the object entries, then the events, and
// moves the camera last; Replay_Stop puts the saved state back. Reads go through
// replay_record_fits, and one read past the end marks the record as bad, which ends both lists and
// the pass. Objects are made on first mention of their id and found again through a handle table
// that start and stop clear. At the last frame the controller stops and starts again, keeping the
// camera choice.
PROVISIONAL_STRING(k_ReplayOverlayPack, "replay_overlay");
// Three rows of four cells, indexed by row * 4 + column; zero means a cell without a label. Row 1,
// column 2 is index 6 and gives label 187.
PROVISIONAL_VALUE(k_ReplayCellLabels, std::array<s32, 12>{183, 184, 0, 0, 185, 186, 187, 0, 188, 189, 190, 191});
PROVISIONAL_STRING(k_ReplayControlFormat, "pl%02d_ctrl");

namespace {

// One four-byte object handle for each slot of a bank.
constexpr u32 kHandleTableBytes = 4 * kReplaySlotsPerBank;
constexpr u32 kReplayPlaybackParamRowBytes = 392;
constexpr s32 kReplayPlaybackAircraft = 40;  // aircraft 0..39
constexpr s32 kOverlayTexture = 70;
constexpr u32 kOverlayColour = 0xff7f7f7f;
constexpr u32 kOverlayVertexType = 0x12800102;
constexpr u32 kOverlaySpriteColour = 0x7f406000;
constexpr u32 kOverlayCursorColour = 0x7f17177f;
constexpr s32 kOverlayLabels[] = {168, 169, 171, 182};
constexpr s32 kOverlaySaveLabels[] = {170, 181};

ReplayCamState& replay_playback_cam() { return *g_ReplayCam; }
// The global holds a pointer to the first bank and the banks lie one after another; b is not
// checked here and must be below kReplaySlotBanks.
ReplaySlotBankP bank(u32 b) { return ReplaySlotBankP((*g_ReplaySlots).addr() + b * sizeof(ReplaySlotBank)); }
ReplayPlayState& play() { return *g_ReplayPlay; }

// ---- reading a frame record ------------------------------------------------------------------

// A read of n bytes at the cursor that would pass the record's end reads nothing and marks the
// record as not well formed; every later read of it fails the same way.
bool fits(ReplayCursorP c, u32 n) { return replay_record_fits(c, n); }
// The failure value -1 is also the id that ends a list, so a truncated record looks like a
// finished one to the loops.
s16 read_i16(Game g, ReplayCursorP c) {
  if (!fits(c, 2)) return -1;
  GuestFrame frame(g);
  const Ptr<s16> v = frame.alloc<s16>();
  ReplayCursor_ReadI16(g, c, v);
  return *v;
}
// Gives 0 on a failed read, so callers that must tell this from a stored zero look at record_bad.
s8 read_s8(Game g, ReplayCursorP c) {
  if (!fits(c, 1)) return 0;
  GuestFrame frame(g);
  const Ptr<s8> v = frame.alloc<s8>();
  ReplayCursor_ReadS8(g, c, v);
  return *v;
}
// Shares the signed read and reinterprets the result: a stored 255 arrives as -1 and becomes 255
// again.
u8 read_u8(Game g, ReplayCursorP c) { return static_cast<u8>(read_s8(g, c)); }
// When the bytes do not fit, the destination keeps what it held; nothing is partly copied.
void read_bytes(Game g, ReplayCursorP c, u32 to, u32 n) {
  if (fits(c, n)) ReplayCursor_Read(g, c, Ptr<void>(to), n);
}
f32 replay_playback_fine(s16 v) { return static_cast<f32>(v) / kReplayFineScale; }
f32 replay_playback_coarse(s8 v) { return static_cast<f32>(v) / kReplayCoarseScale; }
void read_fine3(Game g, ReplayCursorP c, u32 to) {
  for (u32 k = 0; k < 3; ++k) store<f32>(to + 4 * k, replay_playback_fine(read_i16(g, c)));
}
void read_coarse3(Game g, ReplayCursorP c, u32 to) {
  for (u32 k = 0; k < 3; ++k) store<f32>(to + 4 * k, replay_playback_coarse(read_s8(g, c)));
}
void read_position(Game g, ReplayCursorP c, ObjectP o) { read_bytes(g, c, o.at(&GameObject::pos).addr(), 12); }

// The next i16 without moving the cursor: -1 also when the record has no room for it.
s16 peek_i16(ReplayCursorP c) {
  if (!fits(c, 2)) return -1;
  return load<s16>(c->position);
}

// Consumes 28 bytes: 12 of position, three 16-bit angles, a 16-bit speed and eight single bytes.
// entry_bytes states the same size for an entry that is passed over, so the two must change
// together.
void play_player(Game g, ReplayCursorP c, ObjectP o) {
  PlayerAircraft& p = *g_PlayerAircraft;
  read_position(g, c, o);
  // The raw value is kept because its lowest bit doubles as a flag for the aircraft sound, passed
  // on as first & 1. The angle uses the value with that bit in it.
  const s16 first = read_i16(g, c);
  o->rot2.x = replay_playback_fine(first);
  o->rot2.y = replay_playback_fine(read_i16(g, c));
  o->rot2.z = replay_playback_fine(read_i16(g, c));
  const f32 speed = static_cast<f32>(read_i16(g, c));
  u8 b[8];
  for (u8& v : b) v = read_u8(g, c);  // axes +248, +256, +252; blends +196, +192, +188, +184; effort
  *g_ReplayEngineLevel = static_cast<f32>(b[7]) / kReplayEffortScale;
  GuestFrame frame(g);
  const Ptr<char> name = frame.alloc<char>(32);
  // Aircraft 7 gives "pl07_ctrl". The number comes from the play state and not from the record
  // entry, so a model change event affects it from the next frame on.
  libc::snprintf(g, name, 32, k_ReplayControlFormat.ptr(), s32{play().aircraft[0]});
  const u32 control = Model_GetResByName(g, o, name);
  // Without the control resource the model is not driven and the throttle and axes stay as they
  // were; the sound update below then uses those older values.
  if (control != 0) {
    Anim_DriveByInputs(g, o.at(&GameObject::anim_node_count).addr(), control, b[0], b[1], b[2], b[3], b[4], speed);
    p.throttle = static_cast<f32>(b[6]) / kReplayBlendScale;
    p.afterburner_blend = static_cast<f32>(b[5]) / kReplayBlendScale;
    // The axis bytes are centred on kReplayAxisScale: zero gives -1, the scale itself gives 0 and
    // twice the scale gives +1.
    p.pitch_input = (static_cast<f32>(b[0]) - kReplayAxisScale) / kReplayAxisScale;
    p.roll_input = (static_cast<f32>(b[2]) - kReplayAxisScale) / kReplayAxisScale;
  }
  Replay_UpdateAircraftSound(g, g_ReplayEngineSound.ptr(), o.at(&GameObject::pos), o.at(&GameObject::rot2), p.throttle,
                             p.afterburner_blend, first & 1);
}

// The kind decides the size of the angles: three 16-bit values for the fine kind and three signed
// bytes otherwise. With the optional strength byte a fine entry takes 12 + 6 + 1 = 19 bytes.
void play_generic(Game g, ReplayCursorP c, ObjectP o, ReplaySlotEntryP e) {
  read_position(g, c, o);
  if (e->kind == kReplayKindFine) {
    read_fine3(g, c, o.at(&GameObject::rot2).addr());
  } else {
    read_coarse3(g, c, o.at(&GameObject::rot2).addr());
  }
  if (e->flags & kReplaySlotRecordsByte200) o->effect_strength = read_u8(g, c);
}

void play_target(Game g, ReplayCursorP c, ObjectP o, ReplaySlotEntryP e) {
  *Target_ExtraStateAddr(g, o) = read_u8(g, c);
  // The count byte is read before the kind is tested because target entries of other kinds carry
  // it too; both bytes have to be consumed.
  const s8 parts = read_s8(g, c);
  if (e->kind != kReplayKindTarget) return;
  // A count outside 0..4 names parts the target does not have: the entry is not well formed.
  if (parts < 0 || parts > static_cast<s8>(kReplayPartsPerTarget)) {
    play().record_bad = 1;
    return;
  }
  // One part takes 30 bytes: three vectors of three 16-bit values, 18 in all, and 12 bytes of
  // state.
  for (s32 i = 0; i < parts; ++i) {
    const u32 pose = Target_PartPos(g, o, i).addr();
    for (u32 v : {0u, 16u, 32u}) read_fine3(g, c, pose + v);
    read_bytes(g, c, Target_PartStateAddr(g, o, i).addr(), 12);
    // The record holds x, y and z alone, so the w of the three vectors is written as zero and the
    // w at offset 60 is set separately.
    for (u32 v : {0u, 16u, 32u}) store<f32>(pose + v + 12, 0.0f);
    store<f32>(pose + 48 + 12, kReplayPartW);
  }
  // Counts played entries in a work byte and updates the parts when its low four bits are zero,
  // once in 16 entries. The wrap from 255 to 0 keeps that rhythm, as 256 is a multiple of 16.
  const Ptr<u8> count = o.at(&GameObject::work).begin() + 95;
  *count = static_cast<u8>(*count + 1);
  if ((*count & 15) == 0) Target_ReplayUpdateParts(g, o);
}

void play_coarse(Game g, ReplayCursorP c, ObjectP o) {
  read_position(g, c, o);
  read_coarse3(g, c, o.at(&GameObject::rot2).addr());
}

// Position entries are shown turning about their vertical axis by a constant step.
void play_spinning(Game g, ReplayCursorP c, ObjectP o) {
  read_position(g, c, o);
  // The angle is not in the record but carried in the object from frame to frame. It starts from
  // the zero rotation set at creation, and wrapping keeps it in range over a long replay.
  o->rot2.y = Math_WrapAngle(g, o->rot2.y + kReplaySpinStep);
}

// Takes 12 + 1 + 8 = 21 bytes, the size entry_bytes gives for this layout.
void play_network(Game g, ReplayCursorP c, ObjectP o) {
  read_position(g, c, o);
  store<u8>(o.addr() + 48, read_u8(g, c));
  read_bytes(g, c, o.addr() + 52, 8);
}

// The bytes of an entry after its id, by its layout (a target's part count read in place).
u32 entry_bytes(ReplayCursorP c, ReplaySlotEntryP e, bool active) {
  // An inactive entry is just its id, except that the player and shots still record 12 bytes of
  // position.
  if (!active) return e->kind == kReplayKindPlayer || e->kind == kReplayKindShot ? 12 : 0;
  switch (replay_layout(e->kind)) {
    case ReplayLayout::Player: return 28;
    case ReplayLayout::Generic:
      return 12 + (e->kind == kReplayKindFine ? 6 : 3) + ((e->flags & kReplaySlotRecordsByte200) ? 1 : 0);
    case ReplayLayout::Target: {
      // The part count is the second byte, looked at without moving the cursor. Three parts give 2
      // + 30 * 3 = 92 bytes.
      if (e->kind != kReplayKindTarget || !fits(c, 2)) return 2;
      const s8 parts = load<s8>(c->position + 1);
      return 2 + (parts > 0 ? 30 * static_cast<u32>(parts) : 0);
    }
    case ReplayLayout::PositionCoarse: return 15;
    case ReplayLayout::Position: return 12;
    case ReplayLayout::Network: return 21;
    case ReplayLayout::Empty: return 0;
  }
  return 0;
}

// ---- camera selection ------------------------------------------------------------------------

void select_camera(Game g, u32 pressed) {
  // The camera is chosen on a grid of three rows, and its cell number is the mode. The cursor
  // moves only while the overlay is shown and no closing fade has begun.
  ReplayCamState& s = replay_playback_cam();
  if (play().overlay != 0 && play().closing_fade == 0) {
    s32 column = s.column, row = s.row;
    if (pressed & kReplayPadLeft) --column;
    if (pressed & kReplayPadRight) ++column;
    if (pressed & kReplayPadUp) --row;
    if (pressed & kReplayPadDown) ++row;
    // The row is limited first, because the number of columns depends on it: moving to a shorter
    // row pulls the column back to that row's last cell.
    row = row < 0 ? 0 : row > 2 ? 2 : row;
    column = column < 0 ? 0 : column > kReplayCamRowMax[row] ? kReplayCamRowMax[row] : column;
    s.row = static_cast<u8>(row), s.column = static_cast<u8>(column);
  }
  // The rows start at modes 0, 2 and 5, so row 1, column 1 is mode 3 and row 2, column 3 is mode
  // 8.
  const s32 wanted = s.column + (s.row == 0 ? 0 : s.row == 1 ? 2 : 5);
  // Setting the mode also ends the current shot and resets the sway, so it must not happen in
  // frames without a change.
  if (wanted != s.mode) ReplayCam_SetMode(g, wanted);
}

void step_camera(Game g) {
  ReplayCamState& s = replay_playback_cam();
  // The automatic camera picks another mode once the shot timer has run out. ReplayCam_SetMode
  // zeroes the timer, so choosing the automatic camera makes a pick in the same frame.
  if (s.mode == kReplayCamAuto && !(s.shot_timer > 0.0f)) {
    s32 pick = s.auto_mode;
    // Draws until the mode differs from the current one. The limit of 256 tries bounds the loop,
    // and after that many equal draws the old mode simply continues.
    for (s32 i = 0; i < 256 && pick == s.auto_mode; ++i) pick = Rand_Range(g, 0, kReplayCamAuto);
    s.auto_mode = pick;
    ReplayCam_ResetSway(g);
  }
  ReplayCam_Update(g, s.mode == kReplayCamAuto ? s.auto_mode : s.mode);
  // Counted down after the update, in whichever mode is shown, so a shot length set during the
  // update already loses one step in that frame.
  s.shot_timer -= kReplayShotDecrement;
  s.frames_since_reset += 1;
}

// Undoes what play_player wrote to the live aircraft. The two copies are eight bytes each,
// matching those that Replay_Start made into the saved state.
void restore_player(const ReplaySavedState& saved) {
  PlayerAircraft& p = *g_PlayerAircraft;
  p.state_flags = saved.player_flags;
  guest_copy(g_PlayerAircraft.ptr().at(&PlayerAircraft::throttle).addr(),
             g_ReplaySavedState.ptr().at(&ReplaySavedState::throttle).addr(), 8, 8);
  guest_copy(g_PlayerAircraft.ptr().at(&PlayerAircraft::pitch_input).addr(),
             g_ReplaySavedState.ptr().at(&ReplaySavedState::axes).addr(), 8, 8);
}

}  // namespace

bool replay_record_fits(ReplayCursorP c, u32 n) {
  ReplayPlayState& st = *g_ReplayPlay;
  // The position is compared with the end first so that the unsigned subtraction cannot wrap, and
  // no sum is formed that could overflow. With the end at 100 and the cursor at 98, two bytes fit
  // and three do not. The bad mark stays until Replay_Control clears it for another record, so
  // even a zero-length read fails after it.
  if (st.record_bad == 0 && c->position <= st.record_end && n <= st.record_end - c->position) return true;
  st.record_bad = 1;
  return false;
}

GAME_BODY(Replay_IsPlaying, s32) { return static_cast<s32>(*g_ReplayPlaying); }
GAME_BODY(Replay_IsFinished, s32) { return static_cast<s32>(play().finished); }
// No recorded aircraft: no focus, and the camera keeps its last view.
GAME_BODY(Replay_GetFocusObject, ObjectP) {
  return play().focus_id < 0 ? ObjectP() : Replay_GetObjectForId(g, play().focus_id);
}

// A forced view comes before the player's choice, and the automatic mode is answered with the mode
// it currently shows, so callers can compare with concrete mode numbers.
GAME_BODY(ReplayCam_GetMode, s32) {
  if (replay_playback_cam().forced_count != 0) return kReplayCamForced;
  return replay_playback_cam().mode == kReplayCamAuto ? replay_playback_cam().auto_mode : replay_playback_cam().mode;
}

// Reduces views to three classes, 0, 1 and 2. In a replay modes 1 and 6 map to 0 and 1; in play
// the configured view is used, with values above 1 counted as 2.
GAME_BODY(View_GetMode, s32) {
  if (*g_ReplayPlaying) {
    const s32 mode = ReplayCam_GetMode(g);
    return mode == 1 ? 0 : mode == 6 ? 1 : 2;
  }
  const u8 view = g_Config->view_mode;
  return view <= 1 ? view : 2;
}

// Also called with an unchanged mode by Replay_Start, where the point is the zeroed timer and the
// fresh sway. The mode is not checked.
GAME_BODY(ReplayCam_SetMode, void, s32 mode) {
  replay_playback_cam().mode = mode;
  replay_playback_cam().shot_timer = 0.0f;
  ReplayCam_ResetSway(g);
}

GAME_BODY(Replay_Start, void, u32 no_save, u32 pause_world, u32 keep_camera) {
  // Recording ends before the test for a running replay, so this happens even when the call does
  // nothing else.
  Replay_EndRecording(g);
  if (*g_ReplayPlaying) return;
  *g_ReplayPlaying = 1;
  ReplayCamState& s = replay_playback_cam();
  ReplayPlayState& st = play();
  s.auto_mode = 0, s.forced_count = 0, s.forced_variant = 0, s.forced_end_countdown = 0;
  s.cockpit_object = ObjectP();
  st.exit_requested = 0, st.finished = 0;
  *g_ReplayPresenter = 0;
  st.no_save = no_save;
  st.closing_fade = 0;
  // Taken again at each start, so an aircraft changed by an event in the last pass returns to the
  // recorded one when the replay loops.
  for (s32 i = 0; i < 3; ++i) st.aircraft[i] = *g_ReplayAircraft[i];
  for (s32 i = 0; i < 2; ++i)
    st.ambient[i] = Sfx_Trigger(g, g_SoundManager.ptr(), kReplayAmbientSounds[i], Ptr<const Vec4>(), 0, 0);
  // Handles of an earlier pass are cleared, so the first mention of an id creates its object anew.
  for (u32 b = 0; b < kReplaySlotBanks; ++b)
    guest_fill(bank(b).at(&ReplaySlotBank::play_handles).addr(), 0, kHandleTableBytes, kHandleTableBytes);
  // A loop passes keep_camera and leaves the chosen mode, the cursor and the overlay's visibility
  // as the viewer set them.
  if (!keep_camera) {
    s.mode = 0, s.column = 0, s.row = 0;
    st.overlay = 1;
    *g_ReplaySaveDialog = 0;
  }
  ReplayCam_SetMode(g, s.mode);
  ReplayStream_SetTail(g, g_ReplayStream.ptr(), *g_ReplayFirstRecord);
  Fade_Start(g, g_Fader.ptr(), 2, kReplayFadeInTime);
  ReplaySavedState& saved = *g_ReplaySavedState;
  // The loop restart passes zero here. Saving again would store the frozen mode over the one from
  // before the replay, and the world would stay frozen after the exit.
  if (pause_world) {
    saved.run_mode = Obj_GetRunMode(g);
    Obj_SetRunMode(g, kReplayFrozenRunMode);
  }
  PlayerAircraft& p = *g_PlayerAircraft;
  // The flags must be saved before the hidden flag is cleared, since restore_player writes them
  // back whole.
  saved.player_flags = p.state_flags;
  p.state_flags &= ~kPlayerReplayHiddenFlag;
  guest_copy(g_ReplaySavedState.ptr().at(&ReplaySavedState::throttle).addr(),
             g_PlayerAircraft.ptr().at(&PlayerAircraft::throttle).addr(), 8, 8);
  guest_copy(g_ReplaySavedState.ptr().at(&ReplaySavedState::axes).addr(),
             g_PlayerAircraft.ptr().at(&PlayerAircraft::pitch_input).addr(), 8, 8);
  // The row is needed when no aircraft has been set up, and an existing one is left alone.
  // Aircraft 5 starts at 4 + 392 * 5 = 1964 in the table; without the table the row stays null,
  // which the muzzle flash code tests for.
  if (!*g_PlayerFlightRow) {
    const u32 table = Res_GetByName(g, k_PlayerPlParamName);
    if (table != 0) {
      // The aircraft comes from a loaded save's header: one outside the game's aircraft would
      // copy a row from past the table, so it flies on the first row.
      const s32 aircraft = st.aircraft[0] >= 0 && st.aircraft[0] < kReplayPlaybackAircraft ? st.aircraft[0] : 0;
      guest_copy(g_PlayerAircraft.ptr().at(&PlayerAircraft::live_row).addr(),
                 table + 4 + kReplayPlaybackParamRowBytes * static_cast<u32>(aircraft), kReplayPlaybackParamRowBytes,
                 kReplayPlaybackParamRowBytes);
      *g_PlayerFlightRow = g_PlayerAircraft.ptr().at(&PlayerAircraft::live_row);
    }
  }
  // The focus: the first registered entry of the player's aircraft.
  st.focus_id = -1;
  // Entries are numbered from 1, so the allocation value is itself the last index to look at. The
  // search covers bank 0 and stays below the bank's size; with no player entry the focus remains
  // -1.
  const u32 registered = bank(0)->allocation;
  for (u32 i = 1; i <= registered && i < kReplaySlotsPerBank; ++i)
    if (bank(0)->entries[static_cast<s32>(i)].kind == kReplayKindPlayer) {
      st.focus_id = static_cast<s32>(i);
      break;
    }
  // Replay_Stop puts the game's camera back before a loop starts again, so this never saves the
  // replay's own view object as the one to return to.
  saved.camera = *g_ActiveCamera;
  *g_ActiveCamera = g_ReplayViewObject.ptr();
  Target_SaveTable(g);
  ReplaySnd_ClearChannels(g);
  Replay_LoadSounds(g, g_ReplayEngineSound.ptr());
  // Shot and impact events look this object up by handle; when it cannot be spawned the handle is
  // 0 and those events do nothing.
  const ObjectP presenter = Obj_SpawnClass(g, kReplayPresenterClass, 0, Ptr<Vec4>(), Ptr<Vec4>(), ObjectP(), 0);
  *g_ReplayPresenter = presenter ? Obj_ToHandle(g, g_ObjectTable.ptr(), presenter) : 0;
  *g_ReplayCamRestart = 1;
  Obj_SpawnClass(g, kReplayClass92, 0, Ptr<Vec4>(), Ptr<Vec4>(), ObjectP(), 0);
}

GAME_BODY(Replay_Control, void) {
  if (!*g_ReplayPlaying) return;
  // While the save dialog is open it takes the whole step: no record is read and the camera does
  // not move, so the replay stands still.
  if (*g_ReplaySaveDialog != 0) {
    ReplaySave_DialogStep(g, g_ReplaySaveDialog.ptr());
    return;
  }
  ReplayPlayState& st = play();
  const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{});
  const u32 pressed = pad ? pad->pressed & Input_GetMask(g, g_Input.ptr()) : 0;
  if (pressed & kReplayPadSquare) st.overlay ^= 1;
  if (st.overlay != 0 && st.closing_fade == 0) {
    // Start only asks for the exit and begins the fade; the replay goes on behind it and is
    // stopped further down when the fader has finished. Setting closing_fade keeps the fade near
    // the last frame from starting a second time.
    if ((pressed & kReplayPadStart) && st.exit_requested == 0) {
      st.exit_requested = 1;
      st.closing_fade = 1;
      Fade_Start(g, g_Fader.ptr(), 1, kReplayFadeOutTime);
    } else if (st.no_save == 0 && (pressed & (kReplayPadCross | kReplayPadCircle))) {
      *g_ReplaySaveDialog = 1;
    }
  }
  select_camera(g, pressed);

  // The next record; a stream with none left plays as the last frame.
  GuestFrame frame(g);
  const Ptr<u32> seq = frame.alloc<u32>(), size = frame.alloc<u32>();
  *seq = *g_ReplayLastFrame;
  // On success the stream gives the record's number and size. The number was set to the last frame
  // beforehand, so an empty stream leads into the same ending as a record that reached it.
  const u32 payload = ReplayStream_Next(g, g_ReplayStream.ptr(), seq, size);
  if (payload != 0) {
    st.record_end = payload + *size;
    st.record_bad = 0;
    const ReplayCursorP c = frame.alloc<ReplayCursor>();
    // Reading starts four bytes into the payload. The head is 16 bytes, 12 that are passed over
    // and then the frame delta; if it does not fit, the record is bad and both loops below end at
    // once.
    ReplayCursor_Init(g, c, payload + 4);
    if (fits(c, 16)) {
      ReplayCursor_Skip(g, c, 12);
      ReplayCursor_ReadU32(g, c, g_ReplayFrameDelta.ptr().as<u32>());
    }
    // Cleared before the entries, because an inactive player entry in this record sets it again.
    replay_playback_cam().kind1_played = 0;
    // Each entry moves the cursor on; one that does not ends the list as a bad record.
    for (u32 at = c->position; peek_i16(c) != -1; at = c->position) {
      Replay_PlaybackStep(g, c);
      if (c->position <= at) st.record_bad = 1;
    }
    // Steps over the -1 that ended the first list. On a bad record nothing is skipped and the
    // event loop does not run.
    if (fits(c, 2)) ReplayCursor_Skip(g, c, 2);
    for (u32 at = c->position; peek_i16(c) != -1; at = c->position) {
      Replay_PlayEvent(g, c);
      if (c->position <= at) st.record_bad = 1;
    }
    // A record that is not well formed ends the replay as its last frame does.
    if (st.record_bad != 0) *seq = *g_ReplayLastFrame;
  }
  // Placed after the events because a model change clears the pointer; the cockpit is then made
  // again in the same frame.
  if (!replay_playback_cam().cockpit_object)
    replay_playback_cam().cockpit_object = Obj_CreateGlobal(g, kReplayObjectList, kReplayModelSubtype,
                                                            ObjHandler(ReplayCockpit_Handler.addr), ObjectP(), 0);
  // The camera moves after entries and events, so it aims at the current positions and sees a
  // forced view begun by this record.
  step_camera(g);
  const u32 last = *g_ReplayLastFrame;
  if (*seq >= last - kReplayFadeLead && st.closing_fade == 0) {
    st.closing_fade = 1;
    Fade_Start(g, g_Fader.ptr(), 1, kReplayFadeOutTime);
  }
  if (*seq >= last && last == 0) {
    // Nothing was recorded: there is no first frame to play again, so the replay ends as an
    // exit ends it.
    Replay_Stop(g, 1);
    st.finished = 1;
  } else if (*seq >= last) {
    // The loop is a full stop and start. The zeros leave the world frozen and the saved run mode
    // untouched, and the final 1 keeps the camera choice.
    const u32 no_save = st.no_save;
    Replay_Stop(g, 0);
    Replay_Start(g, no_save, 0, 1);
  }
  // The exit waits until the fader's running bit is clear, so the picture is not cut off before
  // the fade has ended. Here the run mode is restored as well.
  if (st.exit_requested != 0 && (Fade_GetFlags(g, g_Fader.ptr()) & kReplayFaderRunning) == 0) {
    Replay_Stop(g, 1);
    st.finished = 1;
  }
  // Resets the system's idle timer, as a viewer may press no button for a long time and the device
  // would otherwise dim or sleep.
  os::sceKernelPowerTick(g, 0);
}

// Plays one object entry and leaves the cursor at the next. An id that cannot be read marks the
// record as bad, and the function returns before any object is looked up.
GAME_BODY(Replay_PlaybackStep, void, ReplayCursorP cursor) {
  const s16 id = read_i16(g, cursor);
  if (play().record_bad != 0) return;
  const ObjectP o = Replay_GetObjectForId(g, id);
  GuestFrame frame(g);
  const Ptr<u32> entry_at = frame.alloc<u32>();
  // The handle is not needed here, so a null pointer is passed for it; the entry supplies the kind
  // and flags that decide the layout.
  Replay_GetSlot(g, Ptr<u32>(), entry_at, id);
  const ReplaySlotEntryP e(*entry_at);
  // No object could be made for the id (the pool is full): the entry is passed over.
  if (!o) {
    const u32 n = entry_bytes(cursor, e, (id & kReplayIdActive) != 0);
    if (fits(cursor, n)) ReplayCursor_Skip(g, cursor, n);
  } else if (!(id & kReplayIdActive)) {
    // An absent object is hidden but kept. The position is still applied for the player and shots,
    // which lets a view that follows them go on.
    if (e->kind == kReplayKindPlayer || e->kind == kReplayKindShot) {
      read_position(g, cursor, o);
      if (e->kind == kReplayKindPlayer) replay_playback_cam().kind1_played = 1;
    }
    o->flags &= ~kReplayDrawnFlag;
    o->frame_flags |= kReplayAbsentFlag;
  } else {
    o->flags |= kReplayDrawnFlag;
    o->frame_flags &= ~kReplayAbsentFlag;
    switch (replay_layout(e->kind)) {
      case ReplayLayout::Player: play_player(g, cursor, o); break;
      case ReplayLayout::Generic: play_generic(g, cursor, o, e); break;
      case ReplayLayout::Target: play_target(g, cursor, o, e); break;
      case ReplayLayout::PositionCoarse: play_coarse(g, cursor, o); break;
      case ReplayLayout::Position: play_spinning(g, cursor, o); break;
      case ReplayLayout::Network: play_network(g, cursor, o); break;
      case ReplayLayout::Empty: break;
    }
  }
  // Entries are padded to an even length: a coarse generic one takes 2 + 12 + 3 = 17 bytes and
  // moves on by 18. After a failed read the cursor is left where it is.
  if (play().record_bad == 0) ReplayCursor_Align(g, cursor, 2);
}

// Returns the live object of an id or makes it from its slot entry. The handle word in the slot's
// table is what ties the two, and a handle whose object has died leads to a new object.
GAME_BODY(Replay_GetObjectForId, ObjectP, s32 id) {
  GuestFrame frame(g);
  const Ptr<u32> handle = frame.alloc<u32>(), entry_at = frame.alloc<u32>();
  Replay_GetSlot(g, handle, entry_at, id);
  const Ptr<u32> handle_word(*handle);
  if (const ObjectP live = Obj_FromHandle(g, g_ObjectTable.ptr(), *handle_word)) return live;
  const ReplaySlotEntryP e(*entry_at);
  ObjectP o;
  // Three ways to build it: entries with both names get a model object, target kinds without names
  // are spawned from the target table, and the rest get a bare object that has no model.
  if (e->model_name[0] != 0 && e->texture_name[0] != 0) {
    o = Obj_CreateGlobal(g, kReplayObjectList, kReplayModelSubtype, ObjHandler(1), ObjectP(), 0);
    if (o) {
      Model_StartAnimByName(g, o, e.at(&ReplaySlotEntry::model_name).begin(),
                            e.at(&ReplaySlotEntry::texture_name).begin(), e.at(&ReplaySlotEntry::anim_name).begin(), 0);
      o->flags |= kReplayModelFlags;
    }
  } else if (e->kind == kReplayKindTarget || e->kind == kReplayKindMissionTarget) {
    // For targets without names the first byte of anim_name is not text but the index into the
    // target table.
    o = Target_SpawnFromTable(g, static_cast<u8>(e->anim_name[0]), ObjectP(), -1);
  } else {
    o = Obj_CreateGlobal(g, kReplayObjectList, 0, ObjHandler(1), ObjectP(), 0);
  }
  // On failure the handle word is not written, so a later entry or event for this id tries again.
  if (!o) return o;
  o->replay_kind = e->kind;
  o->model_byte135 = e->byte135;
  // The starting position comes from the slot entry and replaces x, y and z alone; w keeps the
  // value the object was created with.
  o->pos = Vec4{e->pos[0], e->pos[1], e->pos[2], o->pos.w};
  o->rot = Vec4{};
  o->rot2 = Vec4{};
  *handle_word = Obj_ToHandle(g, g_ObjectTable.ptr(), o);
  // The handle is stored before the setup runs, so a lookup of the same id from there on finds
  // this object and makes no second one.
  Replay_SetupPuppet(g, o, e);
  return o;
}

// Undoes Replay_Start and does nothing when no replay runs, so a second call is harmless.
// restore_run_mode is zero only for the loop, where the world has to stay frozen.
GAME_BODY(Replay_Stop, void, u32 restore_run_mode) {
  if (!*g_ReplayPlaying) return;
  *g_ReplayPlaying = 0;
  ReplayStream_SetTail(g, g_ReplayStream.ptr(), *g_ReplayFirstRecord);
  // A negative value means the ambient sound did not start, so there is no voice to stop.
  for (s32 i = 0; i < 2; ++i)
    if (play().ambient[i] >= 0) Snd_StopSe(g, g_SoundManager.ptr(), play().ambient[i]);
  restore_player(*g_ReplaySavedState);
  for (u32 b = 0; b < kReplaySlotBanks; ++b) {
    // The objects lose their replay kind while the handles can still find them; the table is wiped
    // after that.
    const Ptr<u32> handles = bank(b).at(&ReplaySlotBank::play_handles).begin();
    for (s32 i = 0; i < static_cast<s32>(kReplaySlotsPerBank); ++i)
      if (const ObjectP o = Obj_FromHandle(g, g_ObjectTable.ptr(), handles[i])) o->replay_kind = 0;
    guest_fill(handles.addr(), 0, kHandleTableBytes, kHandleTableBytes);
  }
  *g_ActiveCamera = g_ReplaySavedState->camera;
  // The replay's objects are killed and flushed out before the saved target table is put back, so
  // the restored targets are not mixed with those spawned for the replay.
  Obj_KillList(g, kReplayObjectList);
  Obj_FlushDead(g, g_ObjectTable.ptr());
  Target_RestoreTable(g);
  ReplaySnd_StopAllChannels(g);
  Replay_ResetSounds(g, g_ReplayEngineSound.ptr());
  Snd_StopAll(g, g_SoundManager.ptr(), 1);
  if (restore_run_mode) Obj_SetRunMode(g, g_ReplaySavedState->run_mode);
}

// Draws nothing when the table has no record for the index. The texture is taken from the record
// and must be bound before the sprite is drawn.
GAME_BODY(Replay_DrawOverlaySprite, void, ResPackViewP table, s32 index, s16 x, s16 y, u32 colour, s32 mode) {
  const SpritePartP record(ResPack_GetRecord(g, table, index, 0));
  if (!record) return;
  Gfx_BindTexture(g, g_Gfx.ptr(), ResTable_GetResource(g, table, record->texture), 0);
  GeList_SetColor(g, ge_current_list(), colour);
  Text_SpriteDraw(g, table, index, x, y, mode, kReplaySpriteScale, 0);
}

GAME_BODY(Replay_DrawOverlay, void) {
  if (!*g_ReplayPlaying || play().overlay == 0) return;
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 3, 6);
  GeList_PutWord(g, ge_current_list(), kOverlayVertexType);
  GeList_SetColor(g, ge_current_list(), kOverlayColour);
  GuestFrame frame(g);
  const ResPackViewP view = frame.alloc<ResPackView>();
  ResTable_Init(g, view);
  ResTable_Bind(g, view, Res_GetByName(g, k_ReplayOverlayPack.ptr()));
  Replay_DrawOverlaySprite(g, view, 0, 0, 0, kOverlaySpriteColour, 0);
  Replay_DrawOverlaySprite(g, view, 1, 0, 0, kOverlaySpriteColour, 0);
  const ReplayCamState& s = replay_playback_cam();
  // Cells of the camera grid are 10 units apart: row 1, column 2 puts the cursor at x 20, y 10.
  Replay_DrawOverlaySprite(g, view, 2, static_cast<s16>(s.column * 10), static_cast<s16>(s.row * 10),
                           kOverlayCursorColour, 0);
  Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(Res_GetById(g, kOverlayTexture)), 0);
  for (const s32 label : kOverlayLabels) Text_DrawLocalized(g, g_FontSvc.addr, label, kOverlayColour);
  // The labels for saving are left out when saving is not allowed, in line with Replay_Control
  // ignoring those buttons then.
  if (play().no_save == 0)
    for (const s32 label : kOverlaySaveLabels) Text_DrawLocalized(g, g_FontSvc.addr, label, kOverlayColour);
  // Keeps the index within the table's 12 entries: row 2, column 3 is 2 * 4 + 3 = 11, the last
  // one.
  if (s.row < 3 && s.column < 4) {
    const s32 cell = Ptr<const s32>(k_ReplayCellLabels.addr)[s.row * 4 + s.column];
    if (cell != 0) Text_DrawLocalized(g, g_FontSvc.addr, cell, kOverlayColour);
  }
  ResTable_Construct(g, view);
  // Drawn last so that the dialog lies over the overlay. Hiding the overlay also skips this call,
  // since the function returns at its top.
  if (*g_ReplaySaveDialog != 0) ReplaySave_DialogDraw(g, g_ReplaySaveDialog.ptr());
}
