// The in-flight HUD: one object of subtype 6 that draws every instrument, label and marker in
// draw pass 24, the drawing primitives its elements share (layout records, sprite batches, the
// colour register, text placed by records), the status labels and flashes, the statics made at
// start-up, and the flight instruments.
//
//   hud_object.cpp       the object: creation, the update, the draw and its two element lists,
//                        the accessors other code calls
//   hud_primitives.cpp   layout lookups, sprite batches, colour, text, projection, keyframes,
//                        the radar's edge marker
//   hud_labels.cpp       the status labels, the flashes and the blink phase
//   hud_statics.cpp      the statics' constructor, the radar tables, the aircraft textures and
//                        the small shared operations
//   hud_frame.cpp        the instrument and panel frames, flight-path marker, lamp, throttle bar
//   hud_tapes.cpp        the heading, speed and altitude tapes and their numbers
//   hud_attitude.cpp     the pitch ladder, the readouts and the gun sight
//   hud_data.cpp         the game data with no known address: the chosen tables and formats
//
// The elements of other shares of the HUD (weapons, targets, markers, the radar and the map,
// docking and multiplayer panels) are declared here or in game/hud/elements/ and called by the
// object through the table.
#pragma once
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"
#include "game/flow/respack/respack.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/hud/hud_flags.h"
#include "game/layer/game.h"
#include "game/layer/provisional/hud.h"
#include "game/layer/provisional/hud_elements.h"
#include "game/layer/provisional/text.h"
#include "game/multiplayer/net/net_blocks.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"

// ---- the work area ------------------------------------------------------------------------

// The HUD object's class work area (GameObject +224): the state the elements read.
struct GUEST_RECORD HudWork {
  u32 flags;     // +0  bit 0: instruments hidden
  s32 altitude;  // +4  altitude display value
  u32 colour;    // +8  the HUD colour (GE order: alpha, blue, green, red)
  s16 offset_x;  // +12 subtracted from element positions
  s16 offset_y;  // +14
  u8 _16[16];
  s16 slot0_icon;        // +32 texture of weapon slot 0's icon (512: none)
  s16 slot1_icon;        // +34 texture of weapon slot 1's icon
  s16 speed;             // +36 speed display value
  s16 silhouette;        // +38 damage silhouette texture
  s16 mission_texture1;  // +40 (512 when absent)
  s16 sheet_texture;     // +42 the HUD sheet (512 when absent)
  s16 mission_texture2;  // +44
  s8 map_mode;           // +46 0 .. 7
  u8 counter8;           // +47 8-frame counter
  u8 counter64;          // +48 64-frame counter
  u8 slot_shown;         // +49 1 when bit 1 of the player object's byte 240 is clear
  u8 team_mates;         // +50 players on the local team (team battles)
  u8 _51;
  f32 countdown;    // +52 reduced each update while above 0 (the radar's ping timer)
  u32 ping_handle;  // +56 the object the radar's ping rings
  u8 _60[4];
  Vec4 gun_sight;     // +64 the gun-sight point in clip space
  u8 markers_hidden;  // +80 non-zero skips the target markers
  u8 _81[15];
};
GUEST_LAYOUT(HudWork, 96, (flags, 0), (altitude, 4), (colour, 8), (offset_x, 12), (offset_y, 14), (_16, 16),
             (slot0_icon, 32), (slot1_icon, 34), (speed, 36), (silhouette, 38), (mission_texture1, 40),
             (sheet_texture, 42), (mission_texture2, 44), (map_mode, 46), (counter8, 47), (counter64, 48),
             (slot_shown, 49), (team_mates, 50), (_51, 51), (countdown, 52), (ping_handle, 56), (_60, 60),
             (gun_sight, 64), (markers_hidden, 80), (_81, 81));
using HudWorkP = Ptr<HudWork>;
static_assert(sizeof(HudWork) == sizeof(GameObject::work));
inline HudWorkP hud_work(ObjectP o) { return o.at(&GameObject::work).as<HudWork>(); }

inline constexpr u32 kHudInstrumentsHidden = 0x1;
inline constexpr s16 kHudSubtype = 6;
inline constexpr s16 kHudNoTexture = 512;
inline constexpr u32 kHudColourNormal = 0x7F406000;
inline constexpr u32 kHudColourWarning = 0x7F17177F;
inline constexpr u8 kHudDrawPass = 24;
inline constexpr u32 kHudVertexType = 0x12800102;  // the VTYPE word the sprite batches rely on

// ---- layout records -----------------------------------------------------------------------

// A corner of a sprite record: screen point and texel pair.
struct GUEST_RECORD HudCorner {
  f32 x, y;
  s16 u, v;
  u8 _12[4];
};
GUEST_LAYOUT(HudCorner, 16, (x, 0), (y, 4), (u, 8), (v, 10), (_12, 12));

// A sprite record of the layout resource: corner 0 top-left, 1 top-right, 2 bottom-right,
// 3 bottom-left.
struct GUEST_RECORD HudSprite {
  HudCorner corner[4];  // +0
  u8 texture;           // +64 texture index (read by other elements)
  u8 spacing;           // +65 glyph spacing of text placed by the record, minus one
  u8 _66[2];
};
GUEST_LAYOUT(HudSprite, 68, (corner, 0), (texture, 64), (spacing, 65), (_66, 66));
using HudSpriteP = Ptr<HudSprite>;

// A keyframe record of an animated layout sprite.
inline constexpr u8 kKeyPosition = 0x01;
inline constexpr u8 kKeyScale = 0x04;
inline constexpr u8 kKeyRotation = 0x08;
struct GUEST_RECORD HudKeyframe {
  s32 frame;  // +0
  u8 _4[12];
  f32 pos_x;    // +16
  f32 pos_y;    // +20
  f32 scale_x;  // +24
  f32 scale_y;  // +28
  u8 _32[16];
  f32 pivot_x;  // +48
  f32 pivot_y;  // +52
  f32 angle;    // +56 in the layout's angle unit
  u8 flags;     // +60 kKey*
  u8 _61[31];
};
GUEST_LAYOUT(HudKeyframe, 92, (frame, 0), (_4, 4), (pos_x, 16), (pos_y, 20), (scale_x, 24), (scale_y, 28), (_32, 32),
             (pivot_x, 48), (pivot_y, 52), (angle, 56), (flags, 60), (_61, 61));
using HudKeyframeP = Ptr<HudKeyframe>;

// The override fields of a keyframed sprite (the pack view carries them).
inline constexpr u8 kOverrideScale = 0x02;
inline constexpr u8 kOverrideAngle = 0x04;
struct GUEST_RECORD HudOverride {
  u8 _0[16];
  u8 flags;  // +16 kOverride*
  u8 _17[3];
  f32 scale_x;  // +20
  f32 scale_y;  // +24
  f32 angle;    // +28 radians, used unchanged
};
GUEST_LAYOUT(HudOverride, 32, (_0, 0), (flags, 16), (_17, 17), (scale_x, 20), (scale_y, 24), (angle, 28));
using HudOverrideP = Ptr<HudOverride>;

// A sprite vertex (vertex type 0x00800102): texels and screen position, z never written.
struct GUEST_RECORD HudVertex {
  s16 u, v, x, y, z;
};
GUEST_LAYOUT(HudVertex, 10, (u, 0), (v, 2), (x, 4), (y, 6), (z, 8));
using HudVertexP = Ptr<HudVertex>;
inline constexpr u32 kHudVertexFormat = 0x00800102;

// A coloured sprite vertex (vertex type 0x0080011E): texels, colour, screen position.
struct GUEST_RECORD HudColourVertex {
  u16 u, v;
  u32 colour;
  s16 x, y, z;
  u8 _14[2];
};
GUEST_LAYOUT(HudColourVertex, 16, (u, 0), (v, 2), (colour, 4), (x, 8), (y, 10), (z, 12), (_14, 14));
inline constexpr u32 kHudColourVertexFormat = 0x0080011E;

// The anchors of the tape numbers: side 0 speed, side 1 altitude, three each.
struct GUEST_RECORD TapeLabelTable {
  Vec4 anchors[6];  // +0 side * 3 + entry
  s32 counts[2];    // +96
};
GUEST_LAYOUT(TapeLabelTable, 104, (anchors, 0), (counts, 96));
inline constexpr s32 kTapeAnchors = 3;

// The anchors of the pitch ladder's numbers.
struct GUEST_RECORD PitchLabelTable {
  u8 count;  // +0
  u8 _1[15];
  Vec4 left[7];   // +16
  Vec4 right[7];  // +128
  s8 values[7];   // +240
  u8 _247;
};
GUEST_LAYOUT(PitchLabelTable, 248, (count, 0), (_1, 1), (left, 16), (right, 128), (values, 240), (_247, 247));
inline constexpr u8 kPitchLabels = 7;

// ---- module state -------------------------------------------------------------------------

GUEST_VAR(provisional::g_HudHandle, u32, g_HudHandle);
GUEST_VAR(provisional::g_HudColour, u32, g_HudColour);
GUEST_VAR(provisional::g_HudFrameCycle, u8, g_HudFrameCycle);
GUEST_VAR(provisional::g_HudColourCache, u32, g_HudColourCache);
GUEST_VAR(provisional::g_HudLayoutPack, ResPackView, g_HudLayoutPack);
GUEST_VAR(0x08a9f564, s8, g_HudLabelVariant);
GUEST_VAR(0x08a9f568, f32, g_HudMeter);
// The fire flash: two labels (255 = none) and their frame counters; only entry 0 is used.
GUEST_VAR(0x08a57bb0, u8[2], g_HudFireFlash);
GUEST_VAR(0x08a9f9c0, u8[2], g_HudFireFlashTimer);
// The slot flashes: three labels (255 = none) and their frame counters.
GUEST_VAR(provisional::g_HudSlotFlash, u8[3], g_HudSlotFlash);
GUEST_VAR(provisional::g_HudSlotFlashTimer, u8[3], g_HudSlotFlashTimer);
GUEST_VAR(provisional::g_HudBlinkCounter, u32, g_HudBlinkCounter);
// The radar's dashed lines (x1, z1, x2, z2) and zone circles (x, z, radius, 0).
GUEST_VAR(provisional::g_RadarLineTable, Vec4[6], g_RadarLineTable);
GUEST_VAR(provisional::g_RadarZoneTable, Vec4[34], g_RadarZoneTable);
GUEST_VAR(provisional::g_TapeLabelTable, TapeLabelTable, g_TapeLabelTable);
GUEST_VAR(provisional::g_PitchLabelTable, PitchLabelTable, g_PitchLabelTable);

// Game data (hud_data.cpp): the icon texels, the label bases per mission, the five label slots'
// start values, the gun fan and the texture-name formats.
inline constexpr s32 kHudIcons = 32;
inline constexpr s32 kHudLabelMissions = 64;
inline constexpr s32 kHudFanPoints = 18;
GUEST_VAR(provisional::g_HudIconUV, s16[kHudIcons][2], g_HudIconUV);
GUEST_VAR(provisional::g_HudLabelBases, s16[kHudLabelMissions][2], g_HudLabelBases);
GUEST_VAR(provisional::g_HudInitialLabels, s32[5], g_HudInitialLabels);
GUEST_VAR(provisional::g_HudFanTable, s8[kHudFanPoints][2], g_HudFanTable);
GUEST_VAR(provisional::k_HudAircraftTextureFormat, char[32], k_HudAircraftTextureFormat);
GUEST_VAR(provisional::k_HudWeaponTextureFormat, char[32], k_HudWeaponTextureFormat);
GUEST_VAR(provisional::k_HudMissionTextureFormat1, char[32], k_HudMissionTextureFormat1);
GUEST_VAR(provisional::k_HudMissionTextureFormat2, char[32], k_HudMissionTextureFormat2);

// ---- the object and its accessors (hud_object.cpp) ----------------------------------------

// Message 0 creates, message 24 draws; every other message does nothing.
GAME_FN(provisional::Hud_Handler, Hud_Handler, void, ObjectP object, u8 msg, u32 arg);
GAME_FN(provisional::Hud_SetLabelVariant, Hud_SetLabelVariant, void, u8 value);
// Stores the value the HUD gauge shows.
GAME_FN(0x08903adc, Hud_SetMeterValue, void, f32 value);
// The value the HUD gauge shows.
GAME_FN(0x08903b08, Hud_GetMeterValue, f32);
// Set or clear the live HUD's markers-hidden byte; nothing without a HUD.
GAME_FN(provisional::Hud_HideTargetMarkers, Hud_HideTargetMarkers, void);
GAME_ALIAS(Hud_HideTargetMarkers, Hud_ShowLinkedMarker);
GAME_FN(provisional::Hud_ShowTargetMarkers, Hud_ShowTargetMarkers, void);
GAME_FN(provisional::Hud_Init, Hud_Init, void, ObjectP object);
// 1 when the HUD is not to be drawn this frame.
GAME_FN(provisional::Hud_Update, Hud_Update, s32, HudWorkP work);
GAME_FN(provisional::Hud_Draw, Hud_Draw, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawElements, Hud_DrawElements, void, HudWorkP work, ObjectP target);
GAME_FN(provisional::Hud_DrawLateElements, Hud_DrawLateElements, void, HudWorkP work, ObjectP target);

// ---- primitives (hud_primitives.cpp) ------------------------------------------------------

// Keyframe records of a layout group, or -1 for an unbound view or a group out of range.
GAME_FN(provisional::ResPack_GetKeyCount, ResPack_GetKeyCount, s32, ResPackViewP pack, s32 group);
GAME_ALIAS(ResPack_GetKeyCount, Hud_SpriteKeyCount);
// Keyframe record index of a group, or 0.
GAME_FN(provisional::Hud_LookupSpriteEntry, Hud_LookupSpriteEntry, u32, ResPackViewP pack, s32 group, s32 index);
// Emits the colour when it differs from the cache.
GAME_FN(provisional::Hud_SetColour, Hud_SetColour, void, u32 colour);
GAME_FN(provisional::Hud_ForceColour, Hud_ForceColour, void, u32 colour);
// Fades a colour by a factor; Kc and above leave it unchanged. No clamping.
GAME_FN(provisional::Color_Scale, Color_Scale, u32, u32 colour, f32 factor);
GAME_FN(provisional::Hud_DrawIcon, Hud_DrawIcon, void, Ptr<const s16> position, u32 colour, s32 icon);
GAME_FN(provisional::Hud_DrawString, Hud_DrawString, void, s32 group, Ptr<const char> text, u32 colour, u8 align,
        s32 record, Ptr<const s16> offset, u8 flag);
GAME_FN(provisional::Hud_DrawNumber, Hud_DrawNumber, void, s32 group, s32 number, u32 colour, u8 align, s32 record,
        Ptr<const s16> offset);
GAME_FN(provisional::Hud_MeasureText, Hud_MeasureText, s32, s32 group, s32 record, Ptr<const char> text);
// 1 with the screen point in x and y when the point is in front, else 0.
GAME_FN(provisional::Hud_ProjectToScreen, Hud_ProjectToScreen, s32, Vec4P point, MtxP matrix);
GAME_FN(provisional::Hud_TransformOffsetPoint, Hud_TransformOffsetPoint, void, Vec4P destination, Vec4P source,
        Vec4P offset, MtxP matrix);
// The matrix of an animated layout sprite between two keys; draws nothing.
GAME_FN(provisional::Hud_DrawTransformedSprite, Hud_KeyframeMatrix, void, u32 override_record, MtxP matrix, u32 key0,
        u32 key1, s32 frame);
GAME_ALIAS(Hud_KeyframeMatrix, Hud_DrawTransformedSprite);
inline constexpr const auto& Hud_DrawTransformedSprite = Hud_KeyframeMatrix;
// The progress of a frame from key0 to key1.
GAME_FN(provisional::Hud_KeyRatio, Hud_KeyframeFraction, f32, u32 key0, u32 key1, s32 frame);
GAME_ALIAS(Hud_KeyframeFraction, Hud_KeyRatio);
inline constexpr const auto& Hud_KeyRatio = Hud_KeyframeFraction;
// x1 * t + x0 * (Kl - t).
GAME_FN(provisional::Hud_Lerp, Hud_Lerp, f32, f32 a, f32 b, f32 t);
GAME_FN(provisional::Hud_SetFloat28, Hud_SetFloat28, void, u32 record, f32 value);
// A contact outside the radar's range on the edge of the radar rectangle.
GAME_FN(provisional::Radar_DrawEdgeMarker, Radar_DrawEdgeMarker, void, ObjectP object, s32 half_width, s32 half_height,
        f32 sin_a, f32 cos_a, u32 colour, s32 centre_y, s32 centre_x);

// The array draw the HUD names: the GE family's own (no copy of its own).
inline constexpr const auto& GeList_DrawArrayWrap = GeList_DrawArray;
GAME_ALIAS(GeList_DrawArrayWrap, GeList_DrawArrayWrap);

// ---- status labels and flashes (hud_labels.cpp) --------------------------------------------

GAME_FN(provisional::Hud_DrawFlashes, Hud_DrawFlashes, void, HudWorkP work);
// Starts the HUD's out-of-rounds flash of an element (41 gun, 42 standard missiles, 43 special
// weapon) for 60 frames.
GAME_FN(0x089226a0, Hud_StartFireFlash, void, s32 element);
GAME_FN(provisional::Hud_StartSlotFlash, Hud_StartSlotFlash, void, s32 label, s32 slot);
GAME_FN(provisional::Hud_StartSlotFlashLong, Hud_StartSlotFlashLong, void, s32 label, s32 slot);
GAME_FN(provisional::Hud_ResetFlashes, Hud_ResetFlashes, void);
GAME_FN(provisional::Hud_BlinkPhase, Hud_BlinkPhase, s32);
GAME_FN(provisional::Hud_SelectLabelId, Hud_SelectLabelId, s16, s32 mission, s8 variant);

// ---- statics and shared operations (hud_statics.cpp) ---------------------------------------

// The HUD's per-aircraft set-up from the current aircraft and the selected weapon slot.
GAME_FN(0x0891f708, Hud_SetupAircraft, void);
GAME_FN(provisional::Hud_TransposeMatrix, Hud_TransposeMatrix, void, MtxP dst, MtxP src);
GAME_FN(provisional::Hud_HandlesEqual, Hud_HandlesEqual, s32, Ptr<const u32> a, Ptr<const u32> b);
GAME_FN(provisional::Obj_GetSubtype, Obj_GetSubtype, s32, ObjectP object);
// The statics' construction (acts on (1, 0xFFFF) only) and its entry in the constructor list.
GAME_FN(provisional::Hud_StaticInit, Hud_StaticInit, void, s32 initialise, s32 priority);
GAME_FN(provisional::Hud_FileCtor, Hud_FileCtor, void);
GAME_REACHED_BY_ADDRESS(Hud_FileCtor);

// Spawns the HUD overlay object (class 94) that belongs to an NPC aircraft.
GAME_FN(0x0893cc74, Hud_CreatePeerOverlay, ObjectP, ObjectP aircraft);

// ---- flight instruments (hud_frame.cpp, hud_tapes.cpp, hud_attitude.cpp) -------------------

GAME_FN(provisional::Hud_DrawInstrumentFrame, Hud_DrawInstrumentFrame, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawPanelFrame, Hud_DrawPanelFrame, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawFlightPathMarker, Hud_DrawFlightPathMarker, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawAfterburnerLamp, Hud_DrawAfterburnerLamp, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawThrottleBar, Hud_DrawThrottleBar, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawHeadingTape, Hud_DrawHeadingTape, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawHeadingValue, Hud_DrawHeadingValue, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawSpeedTape, Hud_DrawSpeedTape, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawAltitudeTape, Hud_DrawAltitudeTape, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawPitchLabels, Hud_DrawPitchLabels, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawTapeScale, Hud_DrawTapeScale, void, HudWorkP work, s32 group, s32 step, s32 value,
        s32 start, s32 side);
GAME_FN(provisional::Hud_DrawTapeLabels, Hud_DrawTapeLabels, void, HudWorkP work, s32 value, s32 side, u8 align);
GAME_FN(provisional::Hud_DrawPitchLadder, Hud_DrawPitchLadder, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawAltitudeValue, Hud_DrawAltitudeValue, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawSpeedValue, Hud_DrawSpeedValue, void, HudWorkP work);
GAME_FN(provisional::Hud_UpdateGunSight, Hud_UpdateGunSight, void, HudWorkP work, ObjectP target);
GAME_FN(provisional::Hud_DrawGunPipper, Hud_DrawGunPipper, void, HudWorkP work, ObjectP target);

// ---- elements of the other HUD shares, called by the object ---------------------------------

// Weapons, targets, mission status, markers, contacts, reticles, boresight (game/hud/elements/).
GAME_FN(provisional::Hud_DrawRangeGauge, Hud_DrawRangeGauge, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawLockMarkers, Hud_DrawLockMarkers, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawAlignIndicator, Hud_DrawAlignIndicator, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawCounterFrames, Hud_DrawCounterFrames, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawLockAngleReadout, Hud_DrawLockAngleReadout, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawBombReticle, Hud_DrawBombReticle, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawDispenserReticle, Hud_DrawDispenserReticle, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawForwardReticle, Hud_DrawForwardReticle, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawWideRing, Hud_DrawWideRing, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawForwardMark, Hud_DrawForwardMark, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawTargetMarkers, Hud_DrawTargetMarkers, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawMissionCounter, Hud_DrawMissionCounter, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawTargetInfo, Hud_DrawTargetInfo, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawClock, Hud_DrawClock, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawWeaponCounters, Hud_DrawWeaponCounters, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawWeaponModeLabel, Hud_DrawWeaponModeLabel, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawMissionLabel, Hud_DrawMissionLabel, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawMeterIcon, Hud_DrawMeterIcon, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawTargetKindIcon, Hud_DrawTargetKindIcon, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawLauncherIcons, Hud_DrawLauncherIcons, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawMatchRoster, Hud_DrawMatchRoster, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawTeamBeacons, Hud_DrawTeamBeacons, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawFreeLookBoresight, Hud_DrawFreeLookBoresight, void, HudWorkP work);
// An arrow toward a world point: one triangle, or three nested ones when triple is not 0.
GAME_FN(provisional::Hud_DrawDirectionArrow, Hud_DrawDirectionArrow, void, HudWorkP work, Vec4P point, u32 colour,
        u8 triple);
// The colour to draw a contact with; updates the object's flag 0x80.
GAME_FN(provisional::Hud_ContactColour, Hud_ContactColour, u32, u32 colour, ObjectP object);
GAME_FN(provisional::Hud_DrawMeterBar, Hud_DrawMeterBar, void, HudWorkP work);
// Object byte 182 (this frame's lock count) = 0.
GAME_FN(provisional::Hud_ClearLockCount, Hud_ClearLockCount, void, ObjectP object);

// The radar and the map, docking guides and multiplayer panels.
GAME_FN(provisional::Radar_DrawFrame, Radar_DrawFrame, void, HudWorkP work);
GAME_FN(provisional::Radar_DrawMap, Radar_DrawMap, void, HudWorkP work, f32 z);
GAME_FN(provisional::Hud_DrawRespawnNotice, Hud_DrawRespawnNotice, void, HudWorkP work);
GAME_FN(provisional::Hud_ClearSlotWords, Hud_ClearSlotWords, void);
GAME_FN(provisional::Hud_DrawDockingLamps, Hud_DrawDockingLamps, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawObjectiveText, Hud_DrawObjectiveText, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawPlayerList, Hud_DrawPlayerList, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawApproachBars, Hud_DrawApproachBars, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawTeamScores, Hud_DrawTeamScores, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawTeamPanels, Hud_DrawTeamPanels, void, HudWorkP work);
GAME_FN(provisional::Hud_DrawDockingGuide, Hud_DrawDockingGuide, void, HudWorkP work);

// The multiplayer session's services the HUD asks: the session's accessors are
// game/multiplayer/net/net_blocks.h, the match rules game/multiplayer/setup/match_setup.h, the
// statistics game/multiplayer/stats/match_stats.h.
