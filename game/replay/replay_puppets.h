// The objects playback re-creates for replay ids: their kind-specific set-up, the attachments
// chosen by their model names, and the handlers the replay gives them: the attached aircraft,
// the cockpit model of the inside view, and the puppet handlers that redo what the objects' own
// logic showed each frame (falling debris, spinning or posed parts, the inside-view part, the
// scoring marker, the billboard light).
#pragma once
#include "game/replay/replay_playback.h"

// What the set-up gives a re-created object, chosen by its replay kind.
enum class ReplayPuppetSetUp : u8 { None, AircraftPart, TargetParts, Shot, CockpitPart, Marker };
ReplayPuppetSetUp replay_puppet_set_up(u32 kind);

// The names the set-up and the handlers pass to their callees: the seven model-name tests, the
// node names, the cockpit model's name formats and the marker resources; the spinning nodes'
// block (four name pointers, the list ending at the first 0, then three angles) and the node
// set's nine name pointers.
struct GUEST_RECORD ReplayPuppetNames {
  char tests[7][16];         // +0   S1..S7
  char puppet_node[16];      // +112 driven in special flight mode 5
  char cockpit_model[16];    // +128 format of the cockpit model's name (aircraft)
  char cockpit_texture[16];  // +144 format of its texture set (aircraft, colour)
  char cockpit_node[16];     // +160
  char marker_res[2][16];    // +176
  char mode_nodes[3][16];    // +208 "MODE0", "MODE1", the mount model's driven node
  char spin_names[3][16];    // +256
  u32 spin_block[7];         // +304
  u8 light_bytes[2];         // +332 0 and 1: the light's user word points at one
  u8 _334[2];
  char node_set_names[9][16];  // +336
  u32 node_set_block[9];       // +480
  u8 _516[12];
};
GUEST_LAYOUT(ReplayPuppetNames, 528, (tests, 0), (puppet_node, 112), (cockpit_model, 128), (cockpit_texture, 144),
             (cockpit_node, 160), (marker_res, 176), (mode_nodes, 208), (spin_names, 256), (spin_block, 304),
             (light_bytes, 332), (node_set_names, 336), (node_set_block, 480));
GUEST_VAR(provisional::k_ReplayPuppetNames, ReplayPuppetNames, k_ReplayPuppetNames);
// The cockpit model's timer (frames), turned back at its period.
GUEST_VAR(provisional::g_ReplayCockpitTimer, f32, g_ReplayCockpitTimer);

// The handlers (object, message, argument): each acts on its one message.
GAME_FN(provisional::ReplayPuppet_Handler, ReplayPuppet_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(ReplayPuppet_Handler);
GAME_FN(provisional::ReplayFx_MountModeHandler, ReplayFx_MountModeHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(ReplayFx_MountModeHandler);
GAME_FN(provisional::ReplayFx_CockpitPartHandler, ReplayFx_CockpitPartHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(ReplayFx_CockpitPartHandler);
GAME_FN(provisional::ReplayFx_MarkerHandler, ReplayFx_MarkerHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(ReplayFx_MarkerHandler);
GAME_FN(provisional::ReplayFx_NodeSetHandler, ReplayFx_NodeSetHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(ReplayFx_NodeSetHandler);
GAME_FN(provisional::ReplayFx_BillboardHandler, ReplayFx_BillboardHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(ReplayFx_BillboardHandler);

// Fixed values: the classes the set-up spawns, the handlers' messages, the cockpit's aircraft.
inline constexpr s32 kPuppetPartClass = 76, kPuppetEffectClass = 74, kPuppetLightClass = 78, kPuppetEntryClass = 77,
                     kPuppetLinkedClass = 85, kPuppetNodeClass = 87, kPuppetFlameClass = 82, kPuppetSetUpClass = 83;
inline constexpr u32 kPuppetPartFlag = 0x40;
inline constexpr u8 kPuppetMarkerKind = 14;
inline constexpr u8 kPuppetMarkerMessage = 10;     // MSG_DRAW10
inline constexpr u8 kPuppetBillboardMessage = 12;  // MSG_DRAW12
inline constexpr u8 kPuppetLateUpdate = 7;

// Chosen values of the game's data.
inline constexpr f32 kPuppetNodeDrive = 1.0f;  // the special-flight node's step and target
inline constexpr f32 kCockpitScale = 1.0f;
inline constexpr f32 kCockpitPeriod = 120.0f;
inline constexpr f32 kCockpitAngle = 6.2831855f;
inline constexpr f32 kPuppetBallisticGravity = 0.05f;
inline constexpr f32 kPuppetPoseTime = 1.0f;
inline constexpr f32 kPuppetMountTarget = 1.0f, kPuppetMountRate = 0.1f;
inline constexpr f32 kPuppetSpinAngle = 0.1f;
