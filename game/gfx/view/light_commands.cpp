// The view module's GE light commands, appended through the module's own list writer.
#include "game/gfx/view/view.h"

namespace {

// Builds GE light commands as 32-bit words, with the command number in the top byte and 24 bits of
// data below, and appends them to a list. GeList_Light sends a light's position and then its type,
// and GeList_LightColor picks which colour words to send. The light's number is folded into the
// command number, so it must be 0 to 3: a type command for light 4 would become 0x63, the X
// position of light 0.
void light_commands_put(Game g, GeListP list, u32 word) { ge_copy<GeOp::PutWord, kGeViewLight>(g, list, word); }
u32 cmd(s32 base, s32 n, s32 stride) { return static_cast<u32>(base + stride * n) << 24; }

}  // namespace

GAME_BODY(GeList_Light, void, GeListP list, s32 n, s32 type, s32 components, Vec4CP position) {
  // Component values other than 8 and 6 give kind 0.
  const s32 kind = components == 8 ? 2 : components == 6 ? 1 : 0;
  GeList_EmitLightPosition(g, list, n, position);
  GeList_EmitLightType(g, list, n, type, kind);
}

GAME_BODY(GeList_EmitLightType, void, GeListP list, s32 n, s32 type, s32 kind) {
  // Type and kind are not masked, so they must fit their bytes: light 0 with type 1 and kind 2
  // gives 0x5F000102.
  light_commands_put(g, list, cmd(0x5F, n, 1) | (static_cast<u32>(type) << 8) | static_cast<u32>(kind));
}

GAME_BODY(GeList_EmitLightPosition, void, GeListP list, s32 n, Vec4CP p) {
  // Three commands per light explain the stride: the X of light 2 is 0x63 + 6 = 0x69. The w of the
  // vector is not sent.
  light_commands_put(g, list, cmd(0x63, n, 3) | ge_float24(p->x));
  light_commands_put(g, list, cmd(0x64, n, 3) | ge_float24(p->y));
  light_commands_put(g, list, cmd(0x65, n, 3) | ge_float24(p->z));
}

GAME_BODY(GeList_LightColor, void, GeListP list, s32 n, s32 component, u32 colour) {
  if (component < 0 || component > 6) return;
  switch (jump_case(g, g_LightColorCases, static_cast<u32>(component),
                    {0x089f0514, 0x089f052c, 0x089f0544, 0x089f055c, 0x089f0584, 0x089f05a4})) {
    case 0: GeList_EmitLightAmbient(g, list, n, colour); break;
    case 1: GeList_EmitLightDiffuse(g, list, n, colour); break;
    case 2: GeList_EmitLightSpecular(g, list, n, colour); break;
    case 3:
      GeList_EmitLightAmbient(g, list, n, colour);
      GeList_EmitLightDiffuse(g, list, n, colour);
      break;
    case 4:
      GeList_EmitLightDiffuse(g, list, n, colour);
      GeList_EmitLightSpecular(g, list, n, colour);
      break;
    default: break;  // nothing
  }
}

GAME_BODY(GeList_EmitLightAmbient, void, GeListP list, s32 n, u32 colour) {
  // The mask keeps the colour's top byte out of the command number: 0xFF8040C0 for light 1 gives
  // 0x928040C0.
  light_commands_put(g, list, cmd(0x8F, n, 3) | (colour & 0xFFFFFF));
}

GAME_BODY(GeList_EmitLightDiffuse, void, GeListP list, s32 n, u32 colour) {
  light_commands_put(g, list, cmd(0x90, n, 3) | (colour & 0xFFFFFF));
}

GAME_BODY(GeList_EmitLightSpecular, void, GeListP list, s32 n, u32 colour) {
  light_commands_put(g, list, cmd(0x91, n, 3) | (colour & 0xFFFFFF));
}
