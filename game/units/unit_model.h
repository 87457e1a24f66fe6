// A unit's look and its footing: the model chosen from MODEL.PRM by the class record's model
// row (names built from the image's formats, a colour for mission fighters, a collision mesh for
// the large classes), the articulated nodes posed in the draw pass after the model's render
// step (turret yaw, barrel pitch, spinning parts, a hatch), and the platform heights of the
// missions whose type-4 units stand on raised structures.
//
// Model rows: 0..39 mission fighters (coloured), 40..56 one name format, 57..133 another;
// 129, 130 and 133 also load an animation resource; 129, 130, 131 and 133 carry a collision
// mesh; 134 and above have no model.
//
//   unit_model.cpp       model selection, node look-up, posing
//   platform_height.cpp  height profiles and the per-mission platform heights
#pragma once
#include "game/engine/math/vector.h"
#include "game/layer/guest_frame.h"
#include "game/units/entity.h"

// ---- MODEL.PRM ------------------------------------------------------------------------------
// Row n: the NUL-padded name of model row n's container (the table at g_ModelPrm).
struct GUEST_RECORD ModelPrmRow {
  char name[8];
};
GUEST_LAYOUT(ModelPrmRow, 8, (name, 0));

// Model row n's name as a terminated text on the caller's guest frame. A name that fills its
// row has no terminator there: formatted straight from the row it would run into the next row.
Ptr<char> model_row_name(GuestFrame& frame, s32 row);

inline constexpr s32 kModelRows = 134;      // rows 0..133 have a model
inline constexpr s32 kLastFighterRow = 39;  // rows up to here are coloured fighters
inline constexpr s32 kFirstPlainRow = 40;   // 40..56: the first plain format
inline constexpr s32 kFirstSecondFormatRow = 57;
inline constexpr u32 kModelNameBytes = 32;  // each of the three name buffers

// Record flags (UnitRecord +140) of the model nodes.
inline constexpr u32 RECF_YAW_NODE = 0x10;
inline constexpr u32 RECF_PITCH_NODE = 0x20;
inline constexpr u32 RECF_HATCH_NODE = 0x40;
inline constexpr u32 RECF_SPIN_NODE = 0x80;
// Action flag (+144): replay event 23 has been recorded for the spinning structure.
inline constexpr u32 ACTF_SPIN_RECORDED = 0x100;
// Event flags (+212).
inline constexpr u32 EVF_SPIN = 0x200;
inline constexpr u32 EVF_HATCH_OPEN = 0x800;

// The three node indices of the record (+196, +197, +198; -1 none).
inline Ptr<s8> unit_node(RecordP r, s32 i) { return r.at<s8>(196 + static_cast<u32>(i)); }
// The unit's device level byte (CombatUnit +200).
inline Ptr<u8> unit_device_level(UnitP o) { return o.at<u8>(200); }

// ---- image data -----------------------------------------------------------------------------
IMAGE_STRING(0x08a459e4, k_UnitSpinNodeName);     // the spinning node of mounted guns
IMAGE_STRING(0x08a459e8, k_UnitStructNode0Name);  // the three nodes of placement type 7
IMAGE_STRING(0x08a459f0, k_UnitStructNode1Name);
IMAGE_STRING(0x08a459f8, k_UnitStructNode2Name);
IMAGE_STRING(0x08a45a00, k_UnitHatchNodeName);
IMAGE_CONST(0x08a45a08, f32, k_UnitHatchStep);      // the hatch node's time step per pass
IMAGE_CONST(0x08a45a0c, f32, k_UnitHatchOpenTime);  // its time when open
IMAGE_STRING(0x08a45a1c, k_UnitMesh129Name);        // collision meshes of rows 129, 130, 133, 131
IMAGE_STRING(0x08a45a28, k_UnitMesh130Name);
IMAGE_STRING(0x08a45a34, k_UnitMesh133Name);
IMAGE_STRING(0x08a45aa0, k_UnitMesh131Name);
IMAGE_STRING(0x08a45a4c, k_UnitModelFormat);    // (row name, letter): rows 40..56 and 129, 130, 133
IMAGE_STRING(0x08a45a58, k_UnitTextureFormat);  // (row name, letter)
IMAGE_STRING(0x08a45a64, k_UnitAnim129Name);    // the animation resources (formats without arguments)
IMAGE_STRING(0x08a45a70, k_UnitAnim130Name);
IMAGE_STRING(0x08a45a7c, k_UnitAnim133Name);
IMAGE_STRING(0x08a45a88, k_FighterModelFormat);      // (row name, letter)
IMAGE_STRING(0x08a45a94, k_FighterTextureFormat);    // (row name, letter, colour)
IMAGE_STRING(0x08a458a8, k_UnitWreckModelFormat);    // (row name, letter, wreck): rows 57 and above
IMAGE_STRING(0x08a458b4, k_UnitWreckTextureFormat);  // (row name, wreck)
IMAGE_CONST(0x08a45ad0, f32, k_PlatformSplitX);      // mission index 23: the x that splits the two
IMAGE_CONST(0x08a45ad4, f32, k_PlatformWestHeight);  //   heights (below it, and from it on)
IMAGE_CONST(0x08a45ad8, f32, k_PlatformEastHeight);

// ---- model selection and posing (unit_model.cpp) --------------------------------------------
// The signed model-kind byte (object +181).
GAME_FN(0x088dae70, Obj_GetModelKind, s32, ObjectP o);
// 1 when the class record's model row is below 134.
GAME_FN(0x088da5a4, Unit_HasModel, s32, UnitP o, RecordP r);
// The detail level 0..3 by the camera's distance: trunc(sqrt(d)) / 64, so the level changes at
// 4096, 16384 and 36864.
GAME_FN(0x088dabc4, Unit_CameraLod, s32, UnitP o);
// A fighter's colour 0..3 from its row colour, else from the colour byte's low bits.
GAME_FN(0x088da4e4, Mission_FighterColour, s32, u32 unused, u8 colour, u8 row_colour);
// Loads the unit's model for the camera's detail level; with a previous level (not -1) it
// reloads only when the level changed. The level now in use.
GAME_FN(0x088da5f4, Unit_SelectModel, s32, UnitP o, RecordP r, s16 model_row, s8 previous_lod, u8 colour);
// The record's node indices (+196..+198) by the placement type and class.
GAME_FN(0x088d86b8, Unit_FindModelNodes, void, UnitP o, RecordP r);
// The draw pass's posing of the unit's nodes after the model's render step.
GAME_FN(0x088d8858, Unit_PoseModel, void, UnitP o, RecordP r);

// ---- platform heights (platform_height.cpp) -------------------------------------------------
// The height of a profile (n points (x, height, z, -) by rising x; the first and last z bound
// the band) at the position's x by linear interpolation; 0.0 outside the profile or its band.
GAME_FN(0x088daf0c, Unit_ProfileHeight, f32, Vec4P position, Ptr<const Vec4> points, s32 n);
// The platform height of a type-4 unit in the missions that have platforms; 0.0: the terrain.
GAME_FN(0x088db23c, Unit_GroundHeight, f32, UnitP o, RecordP r);
