// The free-look boresight (a 3-D symbol where the aircraft points while the player looks
// around), the lock-angle readout of the special flight mode, and the team beacons of the
// objective battle.
#include <cmath>

#include "game/hud/elements/elements.h"
#include "game/multiplayer/modes/flags.h"
#include "game/layer/guest_frame.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "game/world/world_helpers.h"

namespace {

using namespace hud_elements_k;

constexpr s8 kBoresightPlayModeMultiplayer = 2;
constexpr s8 kBattleModeObjectives = 4;
constexpr s32 kBoresightPoints = 7;
constexpr s32 kBoresightPrimLineStrip = 2;
constexpr u32 kVertexFloat3D = 0x180;

}  // namespace

GAME_BODY(Hud_DrawFreeLookBoresight, void, HudWorkP work) {
  if (Config_GetByte322(g, hud_config()) != 0) return;
  if (!Camera_TestWord40(g) && !Camera_IsFreeLook(g)) return;
  Hud_SetColour(g, work->colour);
  // One line strip draws both fins by returning to the tip. Points 0 to 3 close the y-z triangle
  // (tip z = -12, then y = 4 and y = -4 at z = -4), and points 3 to 6 close the x-z triangle from
  // x = 4 to x = -4.
  const Vec4 shape[kBoresightPoints] = {
      {0, 0, kBoreA, kBoreW},      {0, kBoreB, kBoreC, kBoreW}, {0, kBoreD, kBoreC, kBoreW}, {0, 0, kBoreA, kBoreW},
      {kBoreE, 0, kBoreC, kBoreW}, {kBoreC, 0, kBoreC, kBoreW}, {0, 0, kBoreA, kBoreW}};

  GuestFrame f(g);
  const Vec4P v = f.alloc<Vec4>();
  const Vec4P p = f.alloc<Vec4>();
  const MtxP m = f.alloc<Mtx>();
  const MtxP t = f.alloc<Mtx>();
  const Vec4 look = *g_ViewTarget;
  *v = Vec4{look.x, look.y, look.z, 0.0f};
  Vec3_Normalize(g, v, v);
  // Normalising first makes the offset 40 units whatever the length of the view target: (0, 0, -5)
  // gives (0, 0, -40).
  Mtx_MakeTranslation(g, t, v->x * kBoreDistance, v->y * kBoreDistance, v->z * kBoreDistance);
  Mtx_Mul(g, m, t, Player_GetMatrix(g));

  // The draw call takes only an address, so the 84 bytes of vertices go into frame memory rather
  // than the GuestFrame, which ends with this function.
  const Ptr<f32> out(FrameMem_Alloc(g, kBoresightPoints * 12, 16));
  for (s32 i = 0; i < kBoresightPoints; ++i) {
    Vec4 s = shape[i];
    // Free look doubles the symbol, moving the tip from z = -12 to -24. w stays 1 so that the
    // matrix's translation still applies.
    if (Camera_IsFreeLook(g)) s = Vec4{s.x * kFreeLookScale, s.y * kFreeLookScale, s.z * kFreeLookScale, s.w};
    *p = s;
    Mtx_TransformVec4(g, p, p, m);
    out[3 * i] = p->x;
    out[3 * i + 1] = p->y;
    out[3 * i + 2] = p->z;
  }
  const GeListP list = ge_current_list();
  for (s32 state : {kGeStateDepthTest, kGeStateCull, kGeStateClip}) GeList_Disable(g, list, state);
  // The viewport centre is moved by 110 in y for this symbol only. The centre and the three
  // disabled states must be put back below, or later drawing in the list would inherit them.
  GeList_Viewport(g, list, 2048, 2158, 480, 272);
  GeList_DrawArrayWrap(g, list, kBoresightPrimLineStrip, kVertexFloat3D, kBoresightPoints, 0, out.addr());
  for (s32 state : {kGeStateDepthTest, kGeStateCull, kGeStateClip}) GeList_Enable(g, list, state);
  GeList_Viewport(g, list, 2048, 2048, 480, 272);
}

GAME_BODY(Hud_DrawLockAngleReadout, void, HudWorkP work) {
  if ((work->flags & kHudInstrumentsHidden) || Config_GetByte340(g, hud_config()) != 1) return;
  GuestFrame f(g);
  const Ptr<s16> offset = f.alloc<s16>(2);
  offset[0] = static_cast<s16>(-work->offset_x);
  offset[1] = static_cast<s16>(-work->offset_y);
  // Both readings are distances without a sign: a guide 12 pixels to either side of the aligned
  // point gives 12.
  const f32 a = std::fabs(g_PlayerAircraft->reticle_pitch[0] - kReadoutPitch0);
  const f32 b = std::fabs(g_PlayerAircraft->reticle_yaw[0] - kReadoutYaw0);
  Hud_DrawNumber(g, 95, hud_trunc(a * kReadoutDegrees), work->colour, 0, 0, offset);
  Hud_DrawNumber(g, 96, hud_trunc(b * kReadoutDegrees), work->colour, 0, 0, offset);
}

GAME_BODY(Hud_DrawTeamBeacons, void, HudWorkP work) {
  // Config_GetDifficulty is compared with a battle mode here, which has meaning only once the play
  // mode is known to be multiplayer.
  if (Config_GetPlayMode(g, hud_config()) != kBoresightPlayModeMultiplayer ||
      Config_GetDifficulty(g, hud_config()) != kBattleModeObjectives)
    return;
  const s32 team = Net_GetLocalTeam(g);
  for (s32 e = 0; e < 2; ++e) {
    // The loop index picks the colour and the sum picks the side, so the local team comes first in
    // blue: for team 1, e = 0 asks for side 1 and e = 1 for side 0. A side without an object gets
    // no arrow.
    const ObjectP obj = NetObj_GetSideFlag(g, (e + team) & 1);
    if (obj) Hud_DrawDirectionArrow(g, work, obj.at(&GameObject::pos), kTeamColours[e], 1);
  }
}
