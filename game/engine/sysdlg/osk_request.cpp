// On-screen keyboard requests: the setters, the building of the parameter block, the start,
// the per-frame poll and the result.
#include "game/engine/sysdlg/osk_request.h"

namespace {

constexpr s32 kFieldLanguage = 2;  // the input field's language, whatever the system's

// The setters store at their field's word as the game does (+4 + 4·field for the prompt, so
// field 1's prompt lands where field 0's initial text is); a field whose word would lie
// outside the record stores nothing.
bool store_field_word(OskReqP req, u32 offset, s32 field, u32 value) {
  if (field < 0 || field > static_cast<s32>((sizeof(OskReq) - 4 - offset) / 4)) return false;
  req.store<u32>(offset + 4 * static_cast<u32>(field), value);
  return true;
}
}  // namespace

GAME_BODY(OskReq_SetDescription, void, OskReqP req, s32 field, u32 text) {
  store_field_word(req, offsetof(OskReq, description), field, text);
}

GAME_BODY(OskReq_SetInitialText, void, OskReqP req, s32 field, u32 text) {
  store_field_word(req, offsetof(OskReq, initial_text), field, text);
}

GAME_BODY(OskReq_SetOutputBuffer, void, OskReqP req, s32 field, s32 length, u32 buffer) {
  // Both words or neither.
  if (!store_field_word(req, offsetof(OskReq, output_text), field, buffer)) return;
  store_field_word(req, offsetof(OskReq, output_length), field, static_cast<u32>(length));
}

GAME_BODY(SysDlg_OskOpen, s32, OskReqP req, s32 input_type) {
  OskReq_Build(g, req, input_type);
  return SysDlg_OskInitStart(g, req);
}

GAME_BODY(OskReq_Build, void, OskReqP req, s32 input_type) {
  const s32 lang = SysDlg_GetOskLanguage(g, req.addr());
  Ptr<SceUtilityOskParams> p = req.at(&OskReq::osk_param);
  Ptr<SceUtilityOskData> f = req.at(&OskReq::osk_field);
  guest_fill(p, 0, sizeof(SceUtilityOskParams));
  guest_fill(f, 0, sizeof(SceUtilityOskData));

  dialog_common_init(p.at(&SceUtilityOskParams::base), sizeof(SceUtilityOskParams), lang);
  p->field_count = 1;
  p->fields = f.addr();

  f->language = kFieldLanguage;
  f->input_type = input_type;
  f->lines = 1;
  f->unknown24 = 1;
  f->description = req->description;
  f->initial_text = req->initial_text;
  f->output_length = req->output_length;
  f->output_text = req->output_text;
  f->output_limit = 0;
}

GAME_BODY(SysDlg_OskInitStart, s32, OskReqP req) {
  return os::sceUtilityOskInitStart(g, req.at(&OskReq::osk_param).addr());
}

GAME_BODY(SysDlg_OskPoll, void, OskReqP req) {
  const s32 s = os::sceUtilityOskGetStatus(g);
  if (s == kUtilityStatusRunning) {
    req->state = kDlgStateRunning;
    os::sceUtilityOskUpdate(g, kUtilityDrawSpeed);
  } else if (s == kUtilityStatusFinished) {
    req->state = kDlgStateRunning;
    os::sceUtilityOskShutdownStart(g);
  } else if (s == kUtilityStatusNone) {
    req->state = kDlgStateIdle;
  } else {
    req->state = kDlgStateBusy;
  }
}

GAME_BODY(SysDlg_OskGetResult, s32, OskReqP req) {
  return req->state == kDlgStateIdle ? req->osk_param.base.result : -1;
}
