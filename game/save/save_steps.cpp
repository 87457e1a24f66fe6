// The steps every save flow shares, applying a loaded image, the access indicator and the
// profile banner.
#include "game/engine/input/input.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/respack/respack.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/libc/libc.h"
#include "game/menu/font/font_service.h"
#include "game/menu/message/message_window.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/text/text.h"
#include "game/mission/mission.h"
#include "game/save/save.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/stream_control.h"
#include "runtime/core/alx.h"

// The steps are called with a pass: on kStepUpdate they read buttons or the request and move the
// machine, and on the others the prompt steps show their message. The request steps send on their
// first frame and poll after it, -1 meaning no answer yet. Save_ApplyLoadedData copies a loaded
// image into g_Config and g_ProfileIdentity; MsgText_Draw later builds the banner from that
// identity, with MsgText_Reset telling whether there is one.
PROVISIONAL_STRING(k_SaveMesSource, "savemes.mes");
// 0x80110321 .. 0x8011032A: no memory stick, removed, no space, read-only, no such data, broken data,
// busy, not allowed, in use, access error.
PROVISIONAL_VALUE(k_SaveErrorMessages, std::array<s32, 10>{5527, 5528, 5529, 5530, 5531, 5542, 0, 0, 0, 5531});
PROVISIONAL_STRING(k_SaveAccessPackName, "save_access");
PROVISIONAL_STRING(k_SaveAccessTextureName, "save_access_tx");
PROVISIONAL_STRING(k_ProfileNumberFormat, "%08u");
PROVISIONAL_STRING(k_ProfileSeparator, "  ");

namespace {
// The counter starts over when a step goes to itself, which is what makes a -2 answer send a new
// request.
bool first_frame(StepMachineP m) { return m->counter == 1; }
void save_steps_show(Game g, s32 message) { Menu_ShowMesString(g, k_SaveMesSource.ptr(), message, 1); }
bool save_steps_confirm(Game g) { return Input_IsConfirmPressed(g, 1) != 0; }
bool save_steps_back(Game g) { return Input_IsBackPressed(g, 1) != 0; }
s32 request_result(Game g) { return SysDlg_SaveGetResult(g, g_SaveReq.ptr()); }

// The quit prompts: confirm ends the flow, then back returns, so back wins when both are pressed.
void quit_prompt(Game g, StepMachineP machine, s32 pass, s32 message) {
  if (pass == kStepUpdate) {
    if (save_steps_confirm(g)) Step_Goto(g, machine, SAVE_STEP(SaveStep_End));
    if (save_steps_back(g)) Step_Return(g, machine);
  } else {
    save_steps_show(g, message);
  }
}
}  // namespace

// Other steps end a flow by going here instead of finishing the machine themselves.
GAME_BODY(SaveStep_End, void, StepMachineP machine, s32 pass) {
  if (pass == kStepUpdate) Step_Finish(g, machine);
}

GAME_BODY(SaveStep_ShowError, void, StepMachineP machine, s32 pass) {
  if (pass == kStepUpdate) {
    if (save_steps_confirm(g)) Step_Return(g, machine);
    return;
  }
  // Unsigned, so a result below the first error wraps to a huge index and one comparison rejects
  // both sides. Result 0x80110323 gives index 2 and message 5529. An entry of 0 shows nothing, but
  // confirm still leaves the step.
  const u32 index = static_cast<u32>(request_result(g) - kSaveErrorFirst);
  if (index < kSaveErrorCount && Ptr<const s32>(k_SaveErrorMessages.addr)[static_cast<s32>(index)] != 0)
    save_steps_show(g, Ptr<const s32>(k_SaveErrorMessages.addr)[static_cast<s32>(index)]);
}

GAME_BODY(SaveStep_ShowCorrupt, void, StepMachineP machine, s32 pass) {
  if (pass == kStepUpdate) {
    if (save_steps_confirm(g)) Step_Return(g, machine);
  } else {
    save_steps_show(g, kMesCorrupt);
  }
}

GAME_BODY(SaveStep_ConfirmQuitSave, void, StepMachineP machine, s32 pass) {
  quit_prompt(g, machine, pass, kMesQuitSave);
}

GAME_BODY(SaveStep_ConfirmQuitLoad, void, StepMachineP machine, s32 pass) {
  quit_prompt(g, machine, pass, kMesQuitLoad);
}

GAME_BODY(SaveStep_QuerySizes, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  if (first_frame(machine)) {
    SaveReq_SetWord72(g, g_SaveReq.ptr(), 1);
    SysDlg_SaveSizes(g, g_SaveReq.ptr(), 0);
  } else if (request_result(g) != -1) {
    // Any final answer returns, errors included, so telling success from failure is left to the
    // step that runs next.
    Step_Return(g, machine);
  }
}

GAME_BODY(SaveStep_DeleteFromList, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  if (first_frame(machine)) {
    SysDlg_SaveListAllDelete(g, g_SaveReq.ptr(), 0);
    return;
  }
  const s32 r = request_result(g);
  if (r == -2) {
    Step_Goto(g, machine, SAVE_STEP(SaveStep_DeleteFromList));  // asked again on the next frame
  } else if (r != -1) {
    Step_Return(g, machine);
  }
}

GAME_BODY(Save_ApplyLoadedData, void, u32 with_slot) {
  const u32 progress = g_Config.addr + kConfigProgressStart;
  libc::memcpy(g, Ptr<void>(progress), Ptr<const void>(save_image(g)), kSaveImageBytes);
  // From here on the image is read from the copy in g_Config, so the memcpy has to come first.
  const SaveImageP block(progress);
  // The request's save name is at most 20 bytes; the identity keeps 15 and a terminator.
  const Ptr<char> name = SaveReq_GetSaveName(g, g_SaveReq.ptr());
  const Ptr<char> to = g_ProfileIdentity.ptr().at(&ProfileIdentity::save_name);
  s32 n = 0;
  for (; n < 15 && name[n] != 0; ++n) to[n] = name[n];
  to[n] = 0;
  // A tick other than 0, along with a save name, is what makes MsgText_Reset report an identity.
  g_ProfileIdentity->tick = block->creation_tick;
  // Both names are copied as raw bytes with no terminator added, so a reader has to end them
  // itself, as MsgText_Draw does.
  libc::memcpy(g, g_ProfileIdentity.ptr().at(&ProfileIdentity::long_name), block.at(&SaveImage::long_name), 20);
  libc::memcpy(g, g_ProfileIdentity.ptr().at(&ProfileIdentity::short_name), block.at(&SaveImage::short_name), 12);
  const s8 slot = block->current_slot;
  // A slot outside 0..2 names no record of the image: the live set-up block stays.
  if (with_slot != 0 && slot >= 0 && slot < 3)
    libc::memcpy(g, g_Config.ptr().at(&GameConfig::campaign),
                 Ptr<const void>(block.at(&SaveImage::slots).addr() + kSaveSlotRecordBytes * static_cast<u32>(slot)),
                 kSaveSlotRecordBytes);
  // These follow the copies into g_Config, so any setting they read there is the loaded one.
  Snd_ApplyMusicVolume(g, g_SndStreamCtl.ptr());
  Snd_ApplyVolumeSetting1(g, g_SoundManager.ptr());
  Snd_ApplyVolumeSetting2(g, g_SoundManager.ptr());
}

GAME_BODY(Save_DrawAccessIcon, void, f32 ratio) {
  // The negated test turns away a NaN ratio as well as zero and negative ones.
  if (!(ratio > 0.0f)) return;
  const u32 alpha = static_cast<u32>(alx_trunc_w_s(ratio * kSaveAccessAlphaScale));
  // Alpha goes in the top byte: 128 gives 0x807f7f7f. A value above 255 would lose its high bits
  // in the shift, 256 ending as 0, so the scaled ratio must stay within a byte.
  const u32 colour = alpha << 24 | 0x7f7f7f;
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
  GeList_PutWord(g, ge_current_list(), kSaveVertexType);
  GeList_SetColor(g, ge_current_list(), colour);
  GuestFrame frame(g);
  const ResPackViewP view = frame.alloc<ResPackView>();
  ResTable_Init(g, view);
  ResTable_Bind(g, view, Res_GetByName(g, k_SaveAccessPackName.ptr()));
  const CdiEntryP texture = CDI_FindByName(g, g_CDI_Registry.ptr(), k_SaveAccessTextureName.ptr());
  // Without the texture the draw still goes on, with whatever was bound before.
  if (texture) Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(u32{texture->data}), 0);
  Text_SpriteDraw(g, view, kSaveAccessEntry, kSaveAccessX, kSaveAccessY, -1, kSaveAccessSpriteScale, 0);
  ResTable_Construct(g, view);
}

// Resets nothing in spite of the name: it returns 1 when the identity has both a save name and a
// tick, else 0.
GAME_BODY(MsgText_Reset, s32) {
  if (g_ProfileIdentity->save_name[0] == 0) return 0;
  return g_ProfileIdentity->tick != 0 ? 1 : 0;
}

GAME_BODY(MsgText_Draw, void) {
  GuestFrame frame(g);
  const Ptr<char> text = frame.alloc<char>(256), number = frame.alloc<char>(32), name = frame.alloc<char>(16);
  libc::memset(g, text, 0, 256);
  if (MsgText_Reset(g) != 0) {
    const u64 tick = g_ProfileIdentity->tick;
    // The number comes from the two halves of the tick, added with 32-bit wrap: 0x0000000200000004
    // gives 6, halved to 3 before the modulus.
    const u32 sum = static_cast<u32>(tick) + static_cast<u32>(tick >> 32);
    libc::sprintf(g, number, k_ProfileNumberFormat.ptr(), (sum >> 1) % kProfileNumberModulus);
    libc::strcpy(g, text, Ptr<const char>(MMES_String(g, 14)));
    const auto append = [&](Ptr<const char> s) { libc::strcpy(g, text + static_cast<s32>(libc::strlen(g, text)), s); };
    // The short name comes from save data: a terminated copy of its 12 bytes.
    libc::memcpy(g, name, g_ProfileIdentity.ptr().at(&ProfileIdentity::short_name), 12);
    name[12] = 0;
    append(name);
    append(k_ProfileSeparator.ptr());
    append(Ptr<const char>(MMES_String(g, 17)));
    append(number);
  } else {
    libc::strcpy(g, text, Ptr<const char>(MMES_String(g, 716)));
  }
  Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(Res_GetById(g, 70)), 0);
  Text_DrawString(g, g_FontSvc.addr, 3, text, 1, 24, 21, 0, 0, 0xc8120800);
}
