// The special flight modes (GameConfig byte +340): 1 rendezvous with a partner and hold
// position on it, 2 and 4 climb away from a start on the ground, 3 and 5 approach a point or
// a partner and come to a stop. Their step is part of the player object's second per-frame
// pass; the constants, names and stage tables are the image's.
#pragma once
#include "game/player/player.h"

// The special flight modes.
inline constexpr s32 kModeRendezvous = 1;
inline constexpr s32 kModeClimb = 2;
inline constexpr s32 kModeApproach = 3;
inline constexpr s32 kModeClimbAlt = 4;
inline constexpr s32 kModeApproachPartner = 5;

// Image strings: the partner's locator format (with mount_mode), the player's locator, the
// node whose translation the modes hold at 0, and mode 5's driven node.
IMAGE_STRING(0x08a43200, k_PartnerLocatorFormat);
IMAGE_STRING(0x08a43208, k_PlayerLocatorName);
IMAGE_STRING(0x08a43210, k_HeldNodeName);
IMAGE_STRING(0x08a43218, k_DrivenNodeName);

// Mode 1: pace, distance scale and thresholds, hold limits, the levelling and approach steps.
IMAGE_CONST(0x08a43230, f32, k_RendezvousPaceOffset);
IMAGE_CONST(0x08a4324c, f32, k_RendezvousDistanceScale);
IMAGE_CONST(0x08a43250, f32, k_RendezvousStage0);
IMAGE_CONST(0x08a43254, f32, k_RendezvousStage1);
IMAGE_CONST(0x08a43258, f32, k_RendezvousStage2);
IMAGE_CONST(0x08a4325c, f32, k_RendezvousStage3);
IMAGE_CONST(0x08a43260, f32, k_HoldGuideLimit);
IMAGE_CONST(0x08a43268, f64, k_HoldDepthLimit);
IMAGE_CONST(0x08a43270, f64, k_HoldYawLimit);
IMAGE_CONST(0x08a43278, f64, k_LevelScale);
IMAGE_CONST(0x08a43280, f64, k_LevelLimit);
IMAGE_CONST(0x08a43288, f32, k_DockStep);
IMAGE_CONST(0x08a4328c, f32, k_DockLowBound);
IMAGE_CONST(0x08a43290, f64, k_DockedLimit);
IMAGE_CONST(0x08a43298, f32, k_GuideSmoothStep);
// Modes 2 and 4: the altitude that ends the climb, the prompt speed.
IMAGE_CONST(0x08a4329c, f32, k_ClimbEndAltitude);
IMAGE_CONST(0x08a432a0, f32, k_ClimbPromptSpeed);
// Modes 3 and 5: the driven node's time and rate, the target point, the distance scale and the
// references.
IMAGE_CONST(0x08a432a4, f32, k_DrivenNodeTime);
IMAGE_CONST(0x08a432a8, f32, k_ApproachTargetBase);
IMAGE_CONST(0x08a432ac, f32, k_ApproachTargetX);
IMAGE_CONST(0x08a432b0, f32, k_ApproachTargetZ);
IMAGE_CONST(0x08a432b4, f32, k_ApproachScale);
IMAGE_CONST(0x08a432b8, f32, k_ApproachReference);
IMAGE_CONST(0x08a432bc, f32, k_ApproachPartnerReference);

// The guide geometry's constants: the w of the difference, the scale of x and y, the screen
// offset of x and base of y, and the bounds. Mode 1's step and Player_UpdateGuide each have a
// set of their own in the image.
struct GuideConsts {
  u32 w, scale, x_offset, y_base, x_lo, x_hi, y_lo, y_hi;
};
inline constexpr GuideConsts kRendezvousGuide{0x08a43228, 0x08a4322c, 0x08a43234, 0x08a43238,
                                              0x08a4323c, 0x08a43240, 0x08a43244, 0x08a43248};
inline constexpr GuideConsts kUpdateGuide{0x08a43520, 0x08a43524, 0x08a43528, 0x08a4352c,
                                          0x08a43530, 0x08a43534, 0x08a43538, 0x08a4353c};

// The radio messages of the modes.
inline constexpr s32 kRadioRendezvousNear[4] = {8402, 8417, 8418, 8419};
inline constexpr s32 kRadioHoldDone = 8401;
inline constexpr s32 kRadioDocked = 8408;  // + grade
inline constexpr s32 kRadioRendezvousEnd = 8413;

// The mode step of the second per-frame pass (part of the handler's body): runs the first of
// modes 1, 2, 4, 5, 3 that GameConfig byte +340 names; nothing for other values.
void player_special_modes(Game g, ObjectP o, PlayerWorkP w);
