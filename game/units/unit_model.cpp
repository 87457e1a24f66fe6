// Unit model selection from MODEL.PRM, the look-up of the articulated nodes and their posing in
// the draw pass.
#include <cmath>

#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/libc/libc.h"
#include "game/player/camera.h"
#include "game/replay/replay.h"
#include "game/units/focus_entity.h"
#include "game/units/unit_devices.h"
#include "game/units/unit_model.h"
#include "runtime/core/alx.h"

namespace {

// Model rows with an animation resource and a collision mesh of their own.
constexpr s32 kRowAnimA = 129;
constexpr s32 kRowAnimB = 130;
constexpr s32 kRowMeshOnly = 131;
constexpr s32 kRowAnimC = 133;

constexpr u8 kVanishMode = 0xFE;            // class destruction mode: the wreck is not shown
constexpr u32 kDrawFlags = 3;               // Model_DrawObject flags of the units
constexpr u32 OBJF_DEVICE_UNIT = 0x800000;  // object flag (+136) of a device unit
constexpr u32 kReplaySpinStarted = 23;      // replay events of the posing
constexpr u32 kReplayHatchOpen = 16;
constexpr s32 kCameraLodStep = 64;  // trunc(sqrt(distance)) per level

bool animated_row(s32 m) { return m == kRowAnimA || m == kRowAnimB || m == kRowAnimC; }

u8 placement_type(RecordP r) { return r->placement->type; }
s16 unit_model_class_id(RecordP r) { return r->class_record->class_id; }

// n = R x n (Mtx_Mul(n, R, n)) for node matrix n.
void turn_node(Game g, MtxP node, MtxP rotation) {
  if (node) Mtx_Mul(g, node, rotation, node);
}

}  // namespace

Ptr<char> model_row_name(GuestFrame& frame, s32 row) {
  const Ptr<ModelPrmRow> r = Ptr<ModelPrmRow>(*g_ModelPrm) + row;
  // Nine bytes: the eight of the row and a terminator. A shorter name ends at its own NUL padding,
  // a full one at the added byte. The text lives on the caller's frame, so it must not be used
  // once that frame is gone.
  const Ptr<char> name = frame.alloc<char>(sizeof(ModelPrmRow) + 1);
  for (u32 i = 0; i < sizeof(ModelPrmRow); ++i) name[i] = r->name[i];
  name[sizeof(ModelPrmRow)] = '\0';
  return name;
}

// The byte is sign-extended, so 0xFF comes back as -1, not 255.
GAME_BODY(Obj_GetModelKind, s32, ObjectP o) { return static_cast<s8>(o->model_kind); }

// The class record alone decides. Selection, node look-up and posing all ask this first, so units
// without a model pass through them untouched.
GAME_BODY(Unit_HasModel, s32, UnitP o, RecordP r) { return r->class_record->model_row < kModelRows ? 1 : 0; }

GAME_BODY(Unit_CameraLod, s32, UnitP o) {
  GuestFrame f(g);
  Vec4P d = f.alloc<Vec4>();
  ObjectP camera = Camera_GetActive(g);
  Vec4_Subtract(g, d, camera.at(&GameObject::pos), o.at(&CombatUnit::pos));
  const f32 distance = Vec4_Length(g, d);
  // The root is truncated before the integer division. At distance 10000 the root is 100 and 100 /
  // 64 gives level 1; at 65536 it is 256, which gives 4 and is returned as 3.
  const s32 q = alx_trunc_w_s(std::sqrt(distance)) / kCameraLodStep;
  return q >= 0 && q <= 2 ? q : 3;
}

GAME_BODY(Mission_FighterColour, s32, u32 unused, u8 colour, u8 row_colour) {
  if (row_colour == 0) return 0;
  // Row colours 1 to 3 win over the colour byte. Above 3 the byte decides, and only between 0 and
  // 1: colour 5 has low bits 01 and gives 1, colour 6 has 10 and gives 0.
  if (row_colour <= 3) return row_colour;
  return (colour & 3) == 1 ? 1 : 0;
}

GAME_BODY(Unit_SelectModel, s32, UnitP o, RecordP r, s16 model_row, s8 previous_lod, u8 colour) {
  if (!Unit_HasModel(g, o, r)) return previous_lod;
  const s32 lod = Unit_CameraLod(g, o);
  // A previous level of -1 matches no level, so a first call gets past this test and loads.
  if (lod == previous_lod) return lod;

  GuestFrame f(g);
  // The three name buffers lie 32 bytes apart; the letter is a two-byte text of its own.
  Ptr<char> names = f.alloc<char>(3 * kModelNameBytes);
  Ptr<char> n1 = names, n2 = names + kModelNameBytes, n3 = names + 2 * kModelNameBytes;
  Ptr<char> letter = f.alloc<char>(2);
  // The letter is the same at every level: lod decides whether the model is loaded again, not
  // which names are built.
  letter[0] = 'A';
  letter[1] = '\0';
  // Worked out only after the level test above, so a unit destroyed at an unchanged level keeps
  // its current model until the level changes or the caller passes -1.
  const s32 wreck = r->state == REC_DESTROYED && r->class_record->destruction_mode != kVanishMode ? 1 : 0;
  const s32 m = model_row;
  const Ptr<const char> row = model_row_name(f, m);

  // The names are written bounded to their buffers: the formats and the row names are data.
  if (animated_row(m)) {
    // Tested ahead of the row ranges, because 129, 130 and 133 lie above 57 and would otherwise
    // take the wreck formats, as row 131 does.
    libc::snprintf(g, n1, kModelNameBytes, k_UnitModelFormat, row, letter);
    libc::snprintf(g, n2, kModelNameBytes, k_UnitTextureFormat, row, letter);
    const Ptr<const char> anim =
        m == kRowAnimA ? k_UnitAnim129Name : (m == kRowAnimB ? k_UnitAnim130Name : k_UnitAnim133Name);
    libc::snprintf(g, n3, kModelNameBytes, anim);
  } else if (m <= kLastFighterRow) {
    // The signed byte is cast back to unsigned, so -1 arrives as 255, counts as above 3 and leaves
    // the choice to the colour byte.
    const s32 k =
        Mission_FighterColour(g, static_cast<u32>(o->entity_slot), colour, static_cast<u8>(r->param_row.load<s8>(22)));
    // The colour enters the texture name only; fighters of one row share a model name whatever
    // their colour.
    libc::snprintf(g, n1, kModelNameBytes, k_FighterModelFormat, row, letter);
    libc::snprintf(g, n2, kModelNameBytes, k_FighterTextureFormat, row, letter, k);
  } else if (m < kFirstSecondFormatRow) {
    libc::snprintf(g, n1, kModelNameBytes, k_UnitModelFormat, row, letter);
    libc::snprintf(g, n2, kModelNameBytes, k_UnitTextureFormat, row, letter);
  } else {
    libc::snprintf(g, n1, kModelNameBytes, k_UnitWreckModelFormat, row, letter, wreck);
    libc::snprintf(g, n2, kModelNameBytes, k_UnitWreckTextureFormat, row, wreck);
  }

  ObjectP obj = as_object(o);
  if (previous_lod != -1) {
    Model_RestartAnim(g, obj, n1, n2);
  } else {
    Model_StartAnimByName(g, obj, n1, n2, animated_row(m) ? Ptr<const char>(n3) : Ptr<const char>{}, 0);
    // Device set-up belongs to the first load. Repeating it at a level change would put the device
    // level back to 0 in the middle of play.
    if (Unit_IsDeviceUnit(g, o, r)) {
      Obj_SetFlags(g, obj, OBJF_DEVICE_UNIT);
      *unit_device_level(o) = 0;
      Entity_FocusSetMarkSlot(g, o->entity_slot);
    }
  }

  Ptr<const char> mesh{};
  if (m == kRowAnimA) mesh = k_UnitMesh129Name;
  if (m == kRowAnimB) mesh = k_UnitMesh130Name;
  if (m == kRowMeshOnly) mesh = k_UnitMesh131Name;
  if (m == kRowAnimC) mesh = k_UnitMesh133Name;
  // Reached on first loads and on level changes alike; for rows without a mesh name the collider
  // is left as it is.
  if (mesh) Obj_SetGlobalColliderMesh(g, obj, Res_GetByName(g, mesh));
  return lod;
}

GAME_BODY(Unit_FindModelNodes, void, UnitP o, RecordP r) {
  if (!Unit_HasModel(g, o, r)) return;
  ObjectP obj = as_object(o);
  const u8 type = placement_type(r);
  const s16 id = unit_model_class_id(r);
  if ((type == 3 || type == 4 || type == 6) && (id == 100 || id == 249)) {
    *unit_node(r, 0) = static_cast<s8>(Model_FindNode(g, obj, k_UnitSpinNodeName));
    // The flag is raised only when the node was found; posing relies on it to enter the spinning
    // branch.
    if (*unit_node(r, 0) >= 0) r->flags |= RECF_SPIN_NODE;
  }
  if (type == 7) {
    *unit_node(r, 0) = static_cast<s8>(Model_FindNode(g, obj, k_UnitStructNode0Name));
    *unit_node(r, 1) = static_cast<s8>(Model_FindNode(g, obj, k_UnitStructNode1Name));
    *unit_node(r, 2) = static_cast<s8>(Model_FindNode(g, obj, k_UnitStructNode2Name));
  }
  // Comes last and shares index 0 with the look-ups above, so for a record with the hatch flag the
  // hatch node replaces whatever they stored there.
  if (r->flags & RECF_HATCH_NODE) *unit_node(r, 0) = static_cast<s8>(Model_FindNode(g, obj, k_UnitHatchNodeName));
}

GAME_BODY(Unit_PoseModel, void, UnitP o, RecordP r) {
  ObjectP obj = as_object(o);
  if (Obj_GetModelKind(g, obj) == 0 || !Unit_HasModel(g, o, r)) return;
  GuestFrame f(g);
  MtxP m = f.alloc<Mtx>();
  MtxP rot = f.alloc<Mtx>();
  MtxP rot2 = f.alloc<Mtx>();
  const u8 type = placement_type(r);
  const u32 flags = r->flags;
  const f32 yaw = r->turret_yaw;
  const f32 pitch = r->barrel_pitch;

  if (type == 3 || type == 4 || type == 6) {
    // Mounted guns: the turret turns about y, the barrel about x under it.
    if (flags & (RECF_YAW_NODE | RECF_PITCH_NODE | RECF_SPIN_NODE)) {
      // Each turn below is multiplied into the node's matrix in place, so it counts on matrices
      // fresh for this pass; on stale ones the angles would add up from pass to pass.
      Obj_BuildMatrix(g, obj, m, 1);
      Model_DrawObject(g, obj, m, kDrawFlags, 0);
      const s8 turret = *unit_node(r, 0);
      const s8 barrel = *unit_node(r, 1);
      if (flags & (RECF_YAW_NODE | RECF_PITCH_NODE)) {
        if (turret >= 0 && yaw != 0.0f) {
          Mtx_RotY(g, rot, yaw);
          turn_node(g, Model_GetNodeMatrix(g, obj, turret), rot);
        }
        if (barrel >= 0) {
          MtxP node = Model_GetNodeMatrix(g, obj, barrel);
          if (turret == -1) {
            if (pitch != 0.0f) {
              Mtx_RotX(g, rot, pitch);
              turn_node(g, node, rot);
            }
          } else if (yaw != 0.0f || pitch != 0.0f) {
            // The barrel's matrix does not pick up the turn given to the turret's, so the yaw is
            // applied here too. Without it the barrel would keep its old heading while the turret
            // turned beneath it.
            Mtx_RotX(g, rot, pitch);
            Mtx_RotY(g, rot2, yaw);
            Mtx_Mul(g, rot, rot, rot2);
            turn_node(g, node, rot);
          }
        }
      } else if (turret >= 0) {
        // A spinning part alone.
        Mtx_RotY(g, rot, yaw);
        turn_node(g, Model_GetNodeMatrix(g, obj, turret), rot);
      }
    }
  } else if (type == 7 && (r->event_flags & EVF_SPIN)) {
    // A spinning structure: three nodes turned by the one yaw.
    if (!(r->action_flags & ACTF_SPIN_RECORDED)) {
      // Recorded once, even when the structure is out of view. Unit_InitRecord clears the action
      // flags, so a unit set up again records it again.
      Replay_RecordEvent(g, obj, kReplaySpinStarted, 0, 0);
      r->action_flags |= ACTF_SPIN_RECORDED;
    }
    if (yaw != 0.0f && Model_SphereVisible(g, obj)) {
      Obj_BuildMatrix(g, obj, m, 1);
      Model_DrawObject(g, obj, m, kDrawFlags, 0);
      Mtx_RotY(g, rot, yaw);
      for (s32 i = 0; i < 3; ++i) {
        const s8 n = *unit_node(r, i);
        if (n >= 0) turn_node(g, Model_GetNodeMatrix(g, obj, n), rot);
      }
    }
  }

  // Not tied to a placement type: this runs in addition to the branches above.
  if (r->flags & RECF_HATCH_NODE) {
    // The hatch node runs toward open or shut by one step per pass.
    const s8 n = *unit_node(r, 0);
    Obj_BuildMatrix(g, obj, m, 1);
    Model_DrawObject(g, obj, m, kDrawFlags, 0);
    if (n >= 0) {
      const u32 anim = obj.addr() + 80;
      if (r->event_flags & EVF_HATCH_OPEN) {
        Anim_DriveNode(g, anim, n, k_UnitHatchStep, k_UnitHatchOpenTime);
        // Unlike the spin event, this is recorded on every pass while the open flag is set;
        // closing records nothing.
        Replay_RecordEvent(g, obj, kReplayHatchOpen, 0, 0);
      } else {
        Anim_DriveNode(g, anim, n, k_UnitHatchStep, 0.0f);
      }
    }
  }
}
