// The render-state switch: GeList_SetState dispatches a state number through its module's jump
// table to one setter; GeList_Enable and GeList_Disable pass 1 and 0. Most setters append one
// enable word with the value or-ed in unchanged; the scissor and colour-doubling states keep
// the context's state shadow in step with the commands they share.
#include <array>

#include "game/gfx/gelist/ge_list.h"

namespace {

// The case code of every copy of GeList_SetState lies at these offsets from the copy's start;
// the jump table's word for a state names one of them. Offset and the state whose case it is.
struct StateCase {
  u32 offset;
  s32 state;
};
constexpr std::array<StateCase, kGeStateCount> k_StateCases = {{
    {0x04C, 0},  {0x060, 1},  {0x074, 2},  {0x088, 3},  {0x09C, 17}, {0x0B0, 18}, {0x0C4, 4},  {0x0D8, 5},
    {0x0EC, 6},  {0x100, 7},  {0x114, 8},  {0x128, 9},  {0x13C, 10}, {0x150, 11}, {0x168, 12}, {0x180, 13},
    {0x198, 14}, {0x1B0, 15}, {0x1C4, 16}, {0x1D8, 19}, {0x1EC, 20}, {0x200, 21},
}};

}  // namespace

// States outside 0-21 (negative ones included) append nothing. A table word that names none of
// the 22 cases ends the run with the unknown-indirect line.
FAMILY_BODY(GeOp, SetState, void, GeListP list, s32 state, s32 value) {
  if (static_cast<u32>(state) >= kGeStateCount) return;
  std::array<u32, kGeStateCount> cases;
  for (size_t i = 0; i < cases.size(); ++i) cases[i] = g.self + k_StateCases[i].offset;
  const int k = jump_case(g, g.module().data.state_table, static_cast<u32>(state), cases);
  switch (k_StateCases[static_cast<size_t>(k)].state) {
    case kGeStateAlphaTest: return sibling<GeOp::SetAlphaTestEnable>(g, list, value);
    case kGeStateDepthTest: return sibling<GeOp::SetDepthTestEnable>(g, list, value);
    case kGeStateScissor: return sibling<GeOp::SetScissorEnable>(g, list, value);
    case kGeStateStencilTest: return sibling<GeOp::SetStencilTestEnable>(g, list, value);
    case kGeStateBlend: return sibling<GeOp::SetBlendEnable>(g, list, value);
    case kGeStateCull: return sibling<GeOp::SetCullEnable>(g, list, value);
    case kGeStateDither: return sibling<GeOp::SetDitherEnable>(g, list, value);
    case kGeStateFog: return sibling<GeOp::SetFogEnable>(g, list, value);
    case kGeStateClip: return sibling<GeOp::SetClipEnable>(g, list, value);
    case kGeStateTexture: return sibling<GeOp::SetTextureEnable>(g, list, value);
    case kGeStateLighting: return sibling<GeOp::SetLightingEnable>(g, list, value);
    case kGeStateLight0: return sibling<GeOp::SetLightEnable>(g, list, 0, value);
    case kGeStateLight0 + 1: return sibling<GeOp::SetLightEnable>(g, list, 1, value);
    case kGeStateLight0 + 2: return sibling<GeOp::SetLightEnable>(g, list, 2, value);
    case kGeStateLight0 + 3: return sibling<GeOp::SetLightEnable>(g, list, 3, value);
    case kGeStateAntialias: return sibling<GeOp::SetAntialiasEnable>(g, list, value);
    case kGeStatePatchCull: return sibling<GeOp::SetPatchCullEnable>(g, list, value);
    case kGeStateColorTest: return sibling<GeOp::SetColorTestEnable>(g, list, value);
    case kGeStateLogicOp: return sibling<GeOp::SetLogicOpEnable>(g, list, value);
    case kGeStateNormalReverse: return sibling<GeOp::SetNormalReverseEnable>(g, list, value);
    case kGeStatePatchFace: return sibling<GeOp::SetPatchFaceEnable>(g, list, value);
    case kGeStateFragment2x: return sibling<GeOp::SetFragment2xEnable>(g, list, value);
    default: return;
  }
}

FAMILY_BODY(GeOp, Enable, void, GeListP list, s32 state) { sibling<GeOp::SetState>(g, list, state, 1); }
FAMILY_BODY(GeOp, Disable, void, GeListP list, s32 state) { sibling<GeOp::SetState>(g, list, state, 0); }

// The setters that append one enable word: the command, the value unmasked.
#define GE_ENABLE_SETTER(op, cmd)                                           \
  FAMILY_BODY(GeOp, op, void, GeListP list, s32 value) {                    \
    sibling<GeOp::PutWord>(g, list, (cmd) << 24 | static_cast<u32>(value)); \
  }
GE_ENABLE_SETTER(SetAlphaTestEnable, 0x22u)
GE_ENABLE_SETTER(SetDepthTestEnable, 0x23u)
GE_ENABLE_SETTER(SetStencilTestEnable, 0x24u)
GE_ENABLE_SETTER(SetBlendEnable, 0x21u)
GE_ENABLE_SETTER(SetCullEnable, 0x1Du)
GE_ENABLE_SETTER(SetDitherEnable, 0x20u)
GE_ENABLE_SETTER(SetFogEnable, 0x1Fu)
GE_ENABLE_SETTER(SetClipEnable, 0x1Cu)
GE_ENABLE_SETTER(SetTextureEnable, 0x1Eu)
GE_ENABLE_SETTER(SetLightingEnable, 0x17u)
GE_ENABLE_SETTER(SetAntialiasEnable, 0x25u)
GE_ENABLE_SETTER(SetPatchCullEnable, 0x26u)
GE_ENABLE_SETTER(SetColorTestEnable, 0x27u)
GE_ENABLE_SETTER(SetLogicOpEnable, 0x28u)
GE_ENABLE_SETTER(SetNormalReverseEnable, 0x51u)
GE_ENABLE_SETTER(SetPatchFaceEnable, 0x38u)
#undef GE_ENABLE_SETTER

// Light n's enable command is 0x18 + n (the switch passes 0 to 3).
FAMILY_BODY(GeOp, SetLightEnable, void, GeListP list, s32 light, s32 value) {
  sibling<GeOp::PutWord>(g, list, (0x18u + static_cast<u32>(light)) << 24 | static_cast<u32>(value));
}

// On: the stored rectangle; off: the whole drawing area. The rectangle stays stored either way.
FAMILY_BODY(GeOp, SetScissorEnable, void, GeListP list, s32 value) {
  if (value != 0) {
    list->scissorOn = 1;
    sibling<GeOp::EmitScissor>(g, list, list->scissorX0, list->scissorY0, list->scissorX1, list->scissorY1);
  } else {
    list->scissorOn = 0;
    sibling<GeOp::EmitScissor>(g, list, 0, 0, list->screenWidth - 1, list->screenHeight - 1);
  }
}

// Colour doubling shares its command with the texture function, which is emitted again.
FAMILY_BODY(GeOp, SetFragment2xEnable, void, GeListP list, s32 value) {
  list->fragment2x = value != 0 ? 1 : 0;
  sibling<GeOp::EmitTexFunc>(g, list, list->texFunc, list->texColourComp, list->fragment2x);
}
