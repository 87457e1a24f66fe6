// The timed message dialog: creation, the message start with its voice, the update by state, and
// the draw pass of its typed message.
#include "game/menu/message/message_dialog.h"

#include <algorithm>

#include "game/engine/input/input.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/gfx/sort/object_sort.h"
#include "game/libc/libc.h"
#include "game/menu/font/font_service.h"
#include "game/menu/message/message_window.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

// Runs a dialog object from a handler that gets create, update, draw and destroy messages.
// Creation copies the message list into the work area, loads the voice banks and opens the window.
// Updates then alternate between a countdown and a showing state: the countdown's end starts a
// message, and the end of its page or a confirm moves the index on. After the last message or
// START the dialog closes, at once or after one more confirm. The typed record in a passive object
// is shared by the message start, the update and the draw pass.
PROVISIONAL_STRING(k_MesCommonVoiceTable, "vo_common.tbl");
PROVISIONAL_STRING(k_MesCommonVoiceBank, "vo_common");
PROVISIONAL_STRING(k_MesVoiceBankFormat, "vo_set%02d");
PROVISIONAL_STRING(k_MesVoiceTableFormat, "vo_set%02d.tbl");
PROVISIONAL_STRING(k_MesVoiceFileFormat, "mes_set%02d.mes");
PROVISIONAL_STRING(k_MesCommonFile, "mes_common.mes");

namespace {

inline constexpr u32 kStartButton = 0x8;

// Resolves the handle afresh at each use, since the window can go away before the dialog does; a
// null result is what lets a closing dialog end.
ObjectP dialog_window(Game g, MesDialogWorkP d) {
  return d->window != 0 ? Obj_FromHandle(g, g_ObjectTable.ptr(), d->window) : ObjectP();
}

void destroy_dialog(Game g, ObjectP o) { Obj_SetState(g, o, OBJ_DYING); }

// A handle is stopped once: the sound engine may give it to another clip afterwards.
void stop_voice(Game g, MesDialogWorkP d) {
  // Also makes a second call harmless: advancing past the last message stops the voice twice in
  // one update.
  if (d->voice < 0) return;
  Snd_StopSe(g, g_SoundManager.ptr(), d->voice);
  d->voice = -1;
}

// The clip of a message: the last position of its number in the table, -1 when it is not there.
// The table's count is held to what its resource holds.
s32 voice_clip(Game g, u32 table, s16 number) {
  s32 count = load<s32>(table + kVoiceTableCount);
  const CdiEntryP e = CDI_FindIndexByData(g, g_CDI_Registry.ptr(), table);
  // Without a registry entry the table's own count stands.
  if (e) {
    // A resource of 20 bytes has room for (20 - 8) / 2 = 6 numbers. The size test keeps the
    // unsigned subtraction from wrapping on a resource shorter than the header.
    const s32 room = e->size > kVoiceTableEntries ? static_cast<s32>((e->size - kVoiceTableEntries) / 2) : 0;
    count = std::min(count, room);
  }
  s32 clip = -1;
  for (s32 i = 0; i < count; ++i)
    if (load<s16>(table + kVoiceTableEntries + 2 * static_cast<u32>(i)) == number) clip = i;
  return clip;
}

// Only asks the window to close; the dialog object lives on until a later update finds the window
// gone.
void close_window(Game g, ObjectP o, MesDialogWorkP d) {
  if (const ObjectP w = dialog_window(g, d)) Obj_Send(g, o, w, MSG_CLOSE, 0);
  d->state = kMesDialogClosing;
}

void create(Game g, ObjectP o, MesDialogWorkP d, MesDialogParamsP p) {
  const ObjectP record_obj = Obj_CreatePassive(g, o);
  d->record_obj = record_obj.addr();
  if (record_obj) libc::memset(g, mes_dialog_record(d->record_obj), 0, sizeof(TypedMessage));
  // A list longer than the work area is cut to it; a negative count is an empty list.
  const s32 count = std::clamp<s32>(p->count, 0, kMesDialogMaxMessages);
  // Clears the 48 bytes of the list alone, because record_obj, which follows it, is already set.
  libc::memset(g, d, 0, sizeof(d->list));
  if (p->list != 0 && count != 0) {
    libc::memcpy(g, d, Ptr<const void>(p->list), 2 * static_cast<u32>(count));
    d->count = static_cast<s8>(count);
  } else {
    d->count = 0;
  }
  // The common bank is loaded only when its table is found, as a clip cannot be chosen without the
  // table.
  d->common_table = Res_GetByName(g, k_MesCommonVoiceTable.ptr());
  d->common_bank = d->common_table != 0 ? Snd_LoadBank(g, g_SoundManager.ptr(), k_MesCommonVoiceBank.ptr(), 0) : -1;
  if (p->voice_set == -1) {
    d->set_bank = -1;
    d->set_table = 0;
    d->voice_set = -1;
    d->voice_byte = 0xFF;
  } else {
    GuestFrame f(g);
    const Ptr<char> bank = f.alloc<char>(kMesNameRoom), table = f.alloc<char>(kMesNameRoom);
    // Voice set 3 gives the bank "vo_set03" and the table "vo_set03.tbl".
    libc::snprintf(g, bank, kMesNameRoom, k_MesVoiceBankFormat.ptr(), static_cast<s32>(p->voice_set));
    libc::snprintf(g, table, kMesNameRoom, k_MesVoiceTableFormat.ptr(), static_cast<s32>(p->voice_set));
    d->set_bank = Snd_LoadBank(g, g_SoundManager.ptr(), bank, 0);
    d->set_table = Res_GetByName(g, table);
    d->voice_set = p->voice_set;
    d->voice_byte = p->voice_byte;
  }
  d->no_window = p->flags & kMesDialogNoWindow;
  d->flags = p->flags;
  d->index = 0;
  d->first = d->list[0];
  d->_80 = 0;
  d->voice = -1;
  d->state = kMesDialogFirstWait;
  d->countdown = kMesDialogDelay;
  // An empty list opens no window, so the branch below can destroy the dialog with nothing left to
  // close.
  if (d->no_window == 0 && d->count != 0) {
    const ObjectP w = Menu_OpenChild(g, ObjectP(), kMesWindowId, -1, -1, 0, 0, 0);
    if (w) {
      d->window = Obj_ToHandle(g, g_ObjectTable.ptr(), w);
      Menu_SetWindowFlags(g, w, kMesWindowFlags);
      Menu_SetWindowFloat(g, w, kMesDialogWindowDepth);
    }
  }
  if (d->index < d->count) {
    if (record_obj) {
      // These fields are set once for all messages; starting a message rewrites only the state,
      // number and file name.
      const TypedMessageP r = mes_dialog_record(d->record_obj);
      r->x = kMesLineX;
      r->y = kMesLineY;
      r->scale = kMesDialogScale;
      r->align = 0;
      r->mode = 1;
      r->linger = kMesDialogLinger;
    }
  } else {
    destroy_dialog(g, o);  // an empty list
  }
}

void update(Game g, ObjectP o, MesDialogWorkP d) {
  // Must come before the window test below, which returns when the window is gone and would keep
  // the dialog from ever being destroyed.
  if (d->state == kMesDialogClosing) {
    if (!dialog_window(g, d)) destroy_dialog(g, o);
    return;
  }
  if (d->state == kMesDialogConfirmWait) {
    if (Input_IsConfirmPressed(g, 1) != 0) close_window(g, o, d);
    return;
  }
  // Until the window is fully open the countdown stands still and START and confirm are ignored.
  if (d->no_window == 0) {
    const ObjectP w = dialog_window(g, d);
    if (!w || Menu_GetResult(g, w) != kWndStateActive) return;
  }
  const u32 pressed =
      Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP())->pressed & Input_GetMask(g, g_Input.ptr());
  bool finish = (pressed & kStartButton) != 0, advance = false;
  if (!finish) {
    // Confirm counts during the countdown too, so it can skip a message that has not started yet.
    if (Input_IsConfirmPressed(g, 1) != 0) {
      advance = true;
    } else if (d->state == kMesDialogShowing) {
      // Without a record no page can finish by itself, and only confirm or START moves the dialog
      // on.
      if (d->record_obj != 0) {
        VLM_Timer_DecByDeltaRounded(g, g_FontSvc.addr, mes_dialog_record(d->record_obj).addr());
        advance = mes_dialog_record(d->record_obj)->state == kTypedFinished;
      }
    } else if (d->countdown > 0) {
      // From 15, fifteen updates bring this to 0 and the sixteenth starts the message.
      d->countdown = static_cast<s8>(d->countdown - 1);
    } else {
      Mes_DialogStartMessage(g, o);
      d->state = kMesDialogShowing;
    }
  }
  if (advance) {
    stop_voice(g, d);
    d->index = static_cast<s16>(d->index + 1);
    // With two messages, advancing from index 1 gives 2, which ends the dialog instead of reading
    // past the list.
    if (d->index < d->count) {
      d->countdown = kMesDialogDelay;
      d->state = kMesDialogNextWait;
    } else {
      finish = true;
    }
  }
  if (finish) {
    stop_voice(g, d);
    if ((d->flags & kMesDialogWaitConfirm) != 0)
      d->state = kMesDialogConfirmWait;
    else
      close_window(g, o, d);
  }
}

}  // namespace

GAME_BODY(Mes_DialogCreate, ObjectP, ObjectP owner, MesDialogParamsP params) {
  return Obj_SpawnClass(g, kMesDialogClass, 0, Ptr<Vec4>(), Ptr<Vec4>(), owner, params.addr());
}

// Builds the parameters in a frame that ends with this call, which suffices because they are read
// only during creation.
GAME_BODY(Mes_DialogCreateEx, ObjectP, ObjectP owner, s8 voice_set, u8 voice_byte, u32 list, s8 count, u8 flags) {
  GuestFrame f(g);
  const MesDialogParamsP p = f.alloc<MesDialogParams>();
  p->list = list;
  p->voice_set = voice_set;
  p->voice_byte = voice_byte;
  p->count = count;
  p->flags = flags;
  return Mes_DialogCreate(g, owner, p);
}

// Expects index to be below count. When no clip is played, voice keeps the -1 left by creation or
// by the last stop.
GAME_BODY(Mes_DialogStartMessage, void, ObjectP o) {
  const MesDialogWorkP d = mes_dialog_work(o);
  const s16 number = d->list[d->index];
  u32 table = 0;
  s32 bank = -1;
  if (d->record_obj != 0) {
    const TypedMessageP r = mes_dialog_record(d->record_obj);
    // Resets the finished state of the previous message, which would otherwise make the next
    // update advance at once.
    r->state = kTypedNew;
    r->record = number;
    // The record's own address serves as the file name buffer, so the name must stay its first
    // field.
    const Ptr<char> file = Ptr<char>(r.addr());
    // For voice set 2, number 8199 reads "mes_set02.mes", while 8200 reads "mes_common.mes".
    if (number < kMesCommonFirst) {
      libc::snprintf(g, file, sizeof(r->file), k_MesVoiceFileFormat.ptr(), static_cast<s32>(d->voice_set));
    } else {
      libc::snprintf(g, file, sizeof(r->file), k_MesCommonFile.ptr());
    }
  }
  if (number < kMesCommonFirst) {
    table = d->set_table;
    bank = d->set_bank;
  } else {
    table = d->common_table;
    bank = d->common_bank;
  }
  // A bank without its table has no clip to choose: no voice.
  if (bank < 0 || table == 0) return;
  d->voice = Snd_PlaySeEx(g, g_SoundManager.ptr(), SndBank<s32>(bank), SndEntry<s32>(voice_clip(g, table, number)), -1);
}

GAME_BODY(Mes_DialogHandler, void, ObjectP o, u8 msg, u32) {
  const MesDialogWorkP d = mes_dialog_work(o);
  switch (msg) {
    case MSG_CREATE: create(g, o, d, MesDialogParamsP(o->user_word)); break;
    case MSG_UPDATE: update(g, o, d); break;
    case MSG_DESTROY:
      // The passive object is released here with its dialog, and the cleared field keeps the
      // record from being used again.
      if (d->record_obj != 0) {
        Obj_DestroyPassive(g, ObjectP(d->record_obj));
        d->record_obj = 0;
      }
      break;
    case MSG_DRAW25: {
      const ObjectP w = dialog_window(g, d);
      // The same window condition as in the update, so text appears only while its timer can run.
      if (d->record_obj != 0 && (d->no_window != 0 || (w && Menu_GetResult(g, w) == kWndStateActive))) {
        Gfx_BeginObject(g, g_Gfx.ptr(), kMesDialogTextDepth);
        Mes_DrawTyped(g, MesColourPairP(g_FontSvc.addr), mes_dialog_record(d->record_obj));
        Gfx_EndObject(g, g_Gfx.ptr());
      }
      break;
    }
    default: break;
  }
}
GAME_BODY_AT_WORD(Mes_DialogHandler, g_ObjClassTable[kMesDialogClass].at(&ObjClassRecord::handler).addr());
