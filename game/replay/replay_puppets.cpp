// Re-created replay objects: the set-up by kind and model name, the attached aircraft's and the
// cockpit model's handlers, and the puppet handlers of falling pieces, spinning and posed
// nodes, the inside-view part, the scoring marker and the billboard light.
#include "game/replay/replay_puppets.h"
#include "game/multiplayer/modes/flags.h"

#include <bit>

#include "game/engine/config/config.h"
#include "game/engine/math/vec_value.h"
#include "game/engine/math/vector.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/libc/libc.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/units/focus_entity.h"
#include "game/units/ground/ground_unit.h"
#include "game/units/targets/targets.h"

namespace {

constexpr u32 kReplayPuppetsNameBytes = 16;
// Work bytes 0 to 7 hold the two effect handles that ReplayPuppet_Handler keeps, so the linked
// handle starts at 8 and overlaps neither. The shot kind and the trigger sit further on, at bytes
// 20 and 21.
constexpr s32 kReplayPuppetsLinkedWord = 8;  // class work word: the linked object's handle
constexpr s32 kShotKindByte = 20;
constexpr s32 kTriggerByte = 21;  // the one-frame trigger of event 16
constexpr u32 kPoseBytes = 64;
constexpr u32 kTargetPoseBytes = 256;
constexpr u32 kTargetPoses = 64;
// Offsets from the start of the object, not from its work area. Replay_SetupPuppet fills both
// words and ReplayFx_MarkerHandler reads them back, so the two must agree on them.
constexpr u32 kMarkerResourceWords[2] = {64, 68};
constexpr u32 kNodeSetDriven = 6;
constexpr u16 kStickySetUp = 0x04;  // event 25 seen

ReplayPuppetNames& names() { return *k_ReplayPuppetNames; }
// Turns a host reference to a field into its guest address by taking its distance from the start
// of the names block. The field must therefore lie inside k_ReplayPuppetNames; a pointer to
// anything else gives a meaningless address.
Ptr<const char> name_at(const char* field) {
  return Ptr<const char>(k_ReplayPuppetNames.addr + static_cast<u32>(field - reinterpret_cast<const char*>(&names())));
}
Ptr<u32> replay_puppets_work_word(ObjectP o, s32 offset) {
  return Ptr<u32>(o.at(&GameObject::work).begin().addr() + offset);
}
u32 anim_of(ObjectP o) { return o.at(&GameObject::anim_node_count).addr(); }
ObjectP replay_puppets_spawn(Game g, s32 cls, ObjectP owner, u32 user_word) {
  return Obj_SpawnClass(g, cls, 0, Ptr<Vec4>(), Ptr<Vec4>(), owner, user_word);
}

// The node's animation rotation turned by angle about its first axis.
void spin_node(Game g, ObjectP o, s32 node, f32 angle) {
  GuestFrame frame(g);
  const QuatP q(Model_GetAnimNodeTransform(g, o, node)), turn = frame.alloc<Quat>();
  // A null transform leaves the node as it is. Otherwise the product is written back over the
  // node's own rotation, so a turn builds on whatever rotation is stored there at the time of the
  // call.
  if (!q) return;
  Quat_FromEuler(g, turn, angle, 0.0f, 0.0f);
  Quat_Mul(g, q, q, turn);
}

// The entry's anim_name bytes serve as plain numbers for some kinds: bytes 0 and 1 are the target
// index and part count, byte 15 the shot kind. The casts to u8 keep values above 127 from turning
// negative.
void set_up_by_kind(Game g, ObjectP o, ReplaySlotEntryP e) {
  switch (replay_puppet_set_up(e->kind)) {
    case ReplayPuppetSetUp::AircraftPart:
      replay_puppets_spawn(g, kPuppetPartClass, o, 0);
      Obj_SetFlags(g, o, kPuppetPartFlag);
      o->handler = ObjHandler(ReplayPuppet_Handler.addr);
      break;
    case ReplayPuppetSetUp::TargetParts: {
      const u8 target = static_cast<u8>(e->anim_name[0]);
      const u8 parts = static_cast<u8>(e->anim_name[1]);
      // A target index or part count beyond the pose table names no pose.
      if (target >= kTargetPoses) break;
      for (s32 i = 0; i < parts && i < static_cast<s32>(kReplayPartsPerTarget); ++i) {
        // Each target owns a 256-byte block of 64-byte poses. Target 3, part 2 reads at 3 * 256 +
        // 2 * 64 = 896 bytes past the table's start.
        const u32 pose = *g_ReplayPartPoses + target * kTargetPoseBytes + static_cast<u32>(i) * kPoseBytes;
        guest_copy(Target_PartPos(g, o, i).addr(), pose, kPoseBytes, kPoseBytes);
      }
      break;
    }
    case ReplayPuppetSetUp::Shot: o->work[kShotKindByte] = static_cast<u8>(e->anim_name[15]); break;
    case ReplayPuppetSetUp::CockpitPart: o->handler = ObjHandler(ReplayFx_CockpitPartHandler.addr); break;
    case ReplayPuppetSetUp::Marker:
      o->handler = ObjHandler(ReplayFx_MarkerHandler.addr);
      o->render_mask = 1;
      // The two resources are looked up by name once, here, so that the marker handler only has to
      // load the stored words when it draws.
      for (u32 k = 0; k < 2; ++k)
        store<u32>(o.addr() + kMarkerResourceWords[k], Model_GetResByName(g, o, name_at(names().marker_res[k])));
      break;
    case ReplayPuppetSetUp::None: break;
  }
}

}  // namespace

namespace {
// Copies at most N - 1 characters and writes no terminator itself. It relies on the destination
// being zeroed beforehand, as the value-initialised names block is.
template <size_t N>
constexpr void copy_name(char (&to)[N], const char* from) {
  for (size_t i = 0; i + 1 < N && from[i] != 0; ++i) to[i] = from[i];
}
}  // namespace

PROVISIONAL_VALUE(k_ReplayPuppetNames, [] {
  ReplayPuppetNames n{};
  n.light_bytes[1] = 1;
  const char* tests[7] = {"lgt", "pil", "rdr", "rot", "afb", "mnt", "bbd"};
  for (s32 i = 0; i < 7; ++i) copy_name(n.tests[i], tests[i]);
  copy_name(n.puppet_node, "gear");
  copy_name(n.cockpit_model, "ck%02d");
  copy_name(n.cockpit_texture, "ck%02d_%d");
  copy_name(n.cockpit_node, "stick");
  copy_name(n.marker_res[0], "mark_a");
  copy_name(n.marker_res[1], "mark_b");
  copy_name(n.mode_nodes[0], "MODE0");
  copy_name(n.mode_nodes[1], "MODE1");
  copy_name(n.mode_nodes[2], "hatch");
  const char* spins[3] = {"rotor", "rotor_t", "prop"};
  // Each spin_block word is the guest address of the matching name, 16 bytes apart from offset
  // 256. These offsets must follow the layout of ReplayPuppetNames; moving spin_names without
  // changing them would send the node search to other bytes.
  for (u32 i = 0; i < 3; ++i) {
    copy_name(n.spin_names[i], spins[i]);
    n.spin_block[i] = provisional::k_ReplayPuppetNames + 256 + 16 * i;
  }
  // The zero word ends the name list. The three turn angles follow it at words 4 to 6, stored as
  // float bit patterns because the block is made of u32 words.
  n.spin_block[3] = 0;
  for (u32 i = 0; i < 3; ++i) n.spin_block[4 + i] = std::bit_cast<u32>(0.3f);
  // Builds the names "n0" to "n8" and their guest addresses, 16 bytes apart from offset 336. The
  // bytes after the two characters are already zero, which ends each string.
  for (u32 i = 0; i < 9; ++i) {
    n.node_set_names[i][0] = 'n', n.node_set_names[i][1] = static_cast<char>('0' + i);
    n.node_set_block[i] = provisional::k_ReplayPuppetNames + 336 + 16 * i;
  }
  return n;
}());

ReplayPuppetSetUp replay_puppet_set_up(u32 kind) {
  // Chosen pairings of the game's 15-entry table (kinds 0 to 14; larger kinds have none). The
  // aircraft, the player's and the network's, take the puppet handler, which draws them: their
  // re-created objects are in no draw list of their own.
  switch (kind) {
    case kReplayKindPlayer:
    case kReplayKindNetwork: return ReplayPuppetSetUp::AircraftPart;
    case kReplayKindShot: return ReplayPuppetSetUp::Shot;
    case kReplayKindTarget:
    case kReplayKindMissionTarget: return ReplayPuppetSetUp::TargetParts;
    case 11: return ReplayPuppetSetUp::CockpitPart;
    case 13:
    case kPuppetMarkerKind: return ReplayPuppetSetUp::Marker;
    default: return ReplayPuppetSetUp::None;
  }
}

// Set-up by kind runs first and the model-name tests after it, so a handler chosen by name
// replaces the one chosen by kind. The name tests are not exclusive: one model can match several
// and get the spawns of each, while the last matching assignment of handler wins.
GAME_BODY(Replay_SetupPuppet, void, ObjectP o, ReplaySlotEntryP e) {
  set_up_by_kind(g, o, e);
  if (e->flags & kReplaySlotRecordsByte200) {
    Obj_SetFlags(g, o, kReplayAbsentFlag);
    o->effect_strength = 0;
  }
  if (e->sticky & kStickySetUp) replay_puppets_spawn(g, kPuppetSetUpClass, o, 0);
  // The model name, ended within its 16 bytes, against the seven tests.
  GuestFrame frame(g);
  // A model name may fill its 16 bytes with no terminator, so the copy has a 17th byte set to zero
  // before strstr searches it.
  const Ptr<char> model = frame.alloc<char>(kReplayPuppetsNameBytes + 1);
  libc::memcpy(g, model, e.at(&ReplaySlotEntry::model_name).begin(), kReplayPuppetsNameBytes);
  model[static_cast<s32>(kReplayPuppetsNameBytes)] = 0;
  const auto has = [&](s32 k) { return static_cast<bool>(libc::strstr(g, model, name_at(names().tests[k]))); };
  if (has(0) && (*g_ReplayMissionFlags & 3) != 0) {
    // Bit 1 of the mission flags selects the second light byte. Flags 1 pass the address of
    // light_bytes[0], which holds 0; flags 2 or 3 pass the address of light_bytes[1], which holds
    // 1. The spawned object gets the address, not the value.
    const u32 lit = (*g_ReplayMissionFlags & 2) ? 1 : 0;
    replay_puppets_spawn(g, kPuppetLightClass, o,
                         k_ReplayPuppetNames.ptr().at(&ReplayPuppetNames::light_bytes).begin().addr() + lit);
  }
  if (has(1)) replay_puppets_spawn(g, kPuppetEntryClass, o, e.addr());
  if (has(2)) {
    // The object is kept as a handle rather than a pointer, with 0 stored when the spawn gives
    // nothing.
    const ObjectP linked = replay_puppets_spawn(g, kPuppetLinkedClass, o, 0);
    *replay_puppets_work_word(o, kReplayPuppetsLinkedWord) = linked ? Obj_ToHandle(g, g_ObjectTable.ptr(), linked) : 0;
  }
  if (has(3)) {
    replay_puppets_spawn(g, kPuppetNodeClass, o, 0);
    o->handler = ObjHandler(ReplayFx_NodeSetHandler.addr);
  }
  if (has(4)) replay_puppets_spawn(g, kPuppetFlameClass, o, 4);
  if (has(5)) o->handler = ObjHandler(ReplayFx_MountModeHandler.addr);
  // This test comes last, so a name that also contains "rot" or "mnt" ends with the billboard
  // handler and not the one set above.
  if (has(6)) {
    o->handler = ObjHandler(ReplayFx_BillboardHandler.addr);
    o->render_mask = 4;
  }
}

GAME_BODY(ReplayPuppet_Handler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  if (msg != MSG_UPDATE) return;
  GuestFrame frame(g);
  const MtxP m = frame.alloc<Mtx>();
  Obj_BuildMatrix(g, o, m, 1);
  Model_DrawObject(g, o, m, 3, 0);
  if (g_Config->flight_mode == 5) {
    const s32 node = Model_FindNode(g, o, name_at(names().puppet_node));
    if (node >= 0) Anim_DriveNode(g, anim_of(o), node, kPuppetNodeDrive, kPuppetNodeDrive);
  }
  // Keeps two effect objects, with user words 1 and 2, owned by this one. Their handles are in
  // work words 0 and 4; a handle that no longer resolves is replaced by a fresh spawn, and a
  // failed spawn stores 0, which leads to another try on a later update.
  for (u32 k = 0; k < 2; ++k) {
    const Ptr<u32> child = replay_puppets_work_word(o, static_cast<s32>(4 * k));
    if (Obj_FromHandle(g, g_ObjectTable.ptr(), *child)) continue;
    const ObjectP fx = replay_puppets_spawn(g, kPuppetEffectClass, o, k + 1);
    *child = fx ? Obj_ToHandle(g, g_ObjectTable.ptr(), fx) : 0;
  }
}

GAME_BODY(ReplayCockpit_Handler, void, ObjectP o, u8 msg, u32 arg) {
  // Aircraft and colour are read from g_ReplayPlay on each message, so they must be set before the
  // object is created: MSG_CREATE builds the model and texture names from them.
  const s32 aircraft = g_ReplayPlay->aircraft[0], colour = g_ReplayPlay->aircraft[1];
  switch (msg) {
    case MSG_CREATE: {
      GuestFrame frame(g);
      const Ptr<char> model = frame.alloc<char>(32), texture = frame.alloc<char>(32);
      // Aircraft 7 with colour 2 gives the model name "ck07" and the texture name "ck07_2".
      libc::snprintf(g, model, 32, name_at(names().cockpit_model), aircraft);
      libc::snprintf(g, texture, 32, name_at(names().cockpit_texture), aircraft, colour);
      Model_StartAnimByName(g, o, model, texture, Ptr<const char>(), 0);
      // These flags include kReplayDrawnFlag, so the model passes the draw test in the late update
      // until that bit is cleared.
      o->flags |= kReplayModelFlags;
      break;
    }
    case MSG_UPDATE: {
      f32& timer = *g_ReplayCockpitTimer;
      timer += *g_ft_delta_60HzTicks;
      if (timer >= kCockpitPeriod) timer = kCockpitPeriod - timer;
      break;
    }
    case kPuppetLateUpdate: {
      // The draw record: a matrix, the mode word and the flag word.
      const MtxP m(arg);
      Mtx_FromPosRot(g, m, o.at(&GameObject::rot2), o.at(&GameObject::pos));
      // Only the 3x3 part is scaled, so the position set by Mtx_FromPosRot is kept.
      for (s32 r = 0; r < 3; ++r)
        for (s32 c = 0; c < 3; ++c) m->m[r][c] *= kCockpitScale;
      store<u32>(arg + 64, 4);
      store<u32>(arg + 68, 1);
      // The test comes after the record is filled, so a hidden cockpit still leaves a valid matrix
      // and both words for the sender of the message.
      if (!(o->flags & kReplayDrawnFlag)) break;
      Model_DrawObject(g, o, m, 0, arg);
      const s32 node = Model_FindNode(g, o, name_at(names().cockpit_node));
      if (node < 0) break;
      const MtxP n = Model_GetNodeMatrix(g, o, node);
      if (!n) break;
      GuestFrame frame(g);
      const MtxP turn = frame.alloc<Mtx>(), out = frame.alloc<Mtx>();
      // For these two aircraft the node's rotation is replaced by a plain scale, which keeps the
      // node square to the axes at the cockpit's size. Aircraft outside the two tests keep the
      // node matrix as it was.
      if (aircraft == 0 || aircraft == 27) {
        for (s32 r = 0; r < 3; ++r)
          for (s32 c = 0; c < 3; ++c) n->m[r][c] = r == c ? kCockpitScale : 0.0f;
      } else if (aircraft == 26 || aircraft == 29) {
        // Aircraft 26 turns the node by the object's own rot2.y. Aircraft 29 turns it by the
        // shared timer's share of the period: half a period gives half of kCockpitAngle.
        const f32 angle = aircraft == 26 ? o->rot2.y : *g_ReplayCockpitTimer / kCockpitPeriod * kCockpitAngle;
        Mtx_RotY(g, turn, angle);
        // The product goes to a separate matrix and only its 3x3 part is copied back. The turn
        // therefore changes the node's orientation without moving it.
        Mtx_Mul(g, out, turn, n);
        for (s32 r = 0; r < 3; ++r)
          for (s32 c = 0; c < 3; ++c) n->m[r][c] = out->m[r][c];
      }
      break;
    }
    default: break;
  }
}

GAME_BODY(ReplayFx_BallisticHandler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  if (msg != MSG_UPDATE) return;
  // Here rot holds a velocity, not an orientation. It is scaled by the delta of the record being
  // played, so the piece follows the replay's pace. The gravity step comes after the move and
  // first shows in the next update's position.
  o->pos = vec::add3(o->pos, vec::scale3(o->rot, *g_ReplayFrameDelta));
  o->rot.y -= kPuppetBallisticGravity;
}

GAME_BODY(ReplayFx_SpinNodesHandler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  if (msg != MSG_UPDATE) return;
  const Ptr<const u32> block = k_ReplayPuppetNames.ptr().at(&ReplayPuppetNames::spin_block).begin();
  // The count is checked before the word is read, and a zero address ends the list early. Word 4 +
  // k is the angle belonging to name k, so names and angles must stay in the same order.
  for (s32 k = 0; k < 3 && block[k] != 0; ++k) {
    const s32 node = Model_FindNode(g, o, Ptr<const char>(block[k]));
    if (node >= 0) spin_node(g, o, node, std::bit_cast<f32>(static_cast<u32>(block[4 + k])));
  }
}

GAME_BODY(ReplayFx_MountModeHandler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  if (msg != MSG_UPDATE) return;
  const PlRowP row = *g_PlayerFlightRow;
  // Without a flight row the mount mode counts as 0, which hides the second locator. A non-zero
  // mode hides the first one instead.
  const u8 mount = row ? row->mount_mode : 0;
  // The locator of the other mount mode is hidden by a zero scale.
  const s32 hidden = Model_FindNode(g, o, name_at(names().mode_nodes[mount != 0 ? 0 : 1]));
  if (hidden >= 0) {
    const u32 t = Model_GetAnimNodeTransform(g, o, hidden);
    if (t != 0)
      for (u32 c = 0; c < 3; ++c) store<f32>(t + 32 + 4 * c, load<f32>(t + 32 + 4 * c) * 0.0f);
  }
  // The third node is driven on each update, with the rate passed as 0 when the trigger byte is
  // clear.
  const s32 node = Model_FindNode(g, o, name_at(names().mode_nodes[2]));
  if (node >= 0)
    Anim_DriveNode(g, anim_of(o), node, o->work[kTriggerByte] != 0 ? kPuppetMountRate : 0.0f, kPuppetMountTarget);
  // Cleared even when the model lacks the node, so a trigger lasts for one update and cannot
  // linger into a later one.
  o->work[kTriggerByte] = 0;
}

GAME_BODY(ReplayFx_CockpitPartHandler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  if (msg != MSG_UPDATE) return;
  // The node count is the byte at offset 10 of the animation data. With no data the count is 0 and
  // the loop is skipped, though the visibility below is still updated.
  const u32 nodes = o->anim_data != 0 ? load<u8>(o->anim_data + 10) : 0;
  for (u32 i = 0; i < nodes; ++i) Anim_DriveNode(g, anim_of(o), static_cast<s32>(i), kPuppetPoseTime, kPuppetPoseTime);
  // The drawn flag is set again on each update, so the part follows a change of view during the
  // replay: hidden in view mode 0, shown in the others.
  if (View_GetMode(g) != 0) {
    o->flags |= kReplayDrawnFlag;
  } else {
    o->flags &= ~kReplayDrawnFlag;
  }
}

GAME_BODY(ReplayFx_MarkerHandler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  // The byte at offset 48 switches the marker: while it is 0 nothing is drawn. The two floats
  // after it are passed on to the draw, followed by the resource words stored at set-up.
  if (msg != kPuppetMarkerMessage || load<u8>(o.addr() + 48) == 0) return;
  NetObj_DrawMarker(g, o.at(&GameObject::pos), o->replay_kind == kPuppetMarkerKind ? 1 : 0, load<f32>(o.addr() + 52),
                    load<f32>(o.addr() + 56), load<u32>(o.addr() + kMarkerResourceWords[0]),
                    load<u32>(o.addr() + kMarkerResourceWords[1]));
}

GAME_BODY(ReplayFx_NodeSetHandler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  if (msg != MSG_UPDATE) return;
  const s8 mission = Config_GetMissionId(g, g_Config.ptr());
  // False only for missions 25 and 27 with mode_choice 0. There the first six nodes are left
  // undriven, while the last three still spin.
  const bool posed = !(g_Config->mode_choice == 0 && (mission == 25 || mission == 27));
  const Ptr<const u32> block = k_ReplayPuppetNames.ptr().at(&ReplayPuppetNames::node_set_block).begin();
  for (s32 k = 0; k < 9; ++k) {
    const s32 node = Model_FindNode(g, o, Ptr<const char>(block[k]));
    if (node < 0) continue;
    // The order of the name table decides the treatment: "n0" to "n5" are driven to a pose and
    // "n6" to "n8" are turned by a fixed angle per update. A name a model lacks is skipped without
    // ending the loop.
    if (static_cast<u32>(k) < kNodeSetDriven) {
      if (posed) Anim_DriveNode(g, anim_of(o), node, kPuppetPoseTime, kPuppetPoseTime);
    } else {
      spin_node(g, o, node, kPuppetSpinAngle);
    }
  }
}

GAME_BODY(ReplayFx_BillboardHandler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  // Both tests come before Gfx_BeginObjectBounded, so an early return leaves no object open; past
  // this point the begin is always matched by Gfx_EndObject.
  if (msg != kPuppetBillboardMessage || g_Config->mode_choice != 1) return;
  GuestFrame frame(g);
  const Vec4P rel = frame.alloc<Vec4>(), offset = frame.alloc<Vec4>();
  // The bounded begin takes a position relative to the camera. With no active camera the object's
  // world position is used unchanged, as if the camera stood at the origin.
  const ObjectP camera = *g_ActiveCamera;
  *rel = camera ? vec::sub3(o->pos, camera->pos) : o->pos;
  Gfx_BeginObjectBounded(g, g_Gfx.ptr(), rel);
  // The beam the live beacon draws: to its mission's point, given relative to g_FocusFarPoint.
  // Missions other than 4 and 5 have no point of their own: they start from zero.
  Vec4 start{};
  ground_beacon_offset(Config_GetMissionId(g, g_Config.ptr()), start);
  *offset = vec::add3(start, *g_FocusFarPoint);
  Model_DrawBillboard(g, o.at(&GameObject::pos), offset, k_GroundNodeDrive, kGroundBeamColour, kGroundBeamFlags);
  Gfx_EndObject(g, g_Gfx.ptr());
}
