// Save-data requests: the starters, the building of the parameter block, the per-frame poll,
// the result, the header's setters and getters and the searches over a list result.
#include "game/engine/sysdlg/save_request.h"

#include "game/engine/sysdlg/osk_request.h"
#include "game/libc/libc.h"

namespace {

constexpr u32 kParamSize = sizeof(SceUtilitySavedataParam);
constexpr u8 kParentalLevel = 5;
// The flag byte: 9, plus 2 with a save title and 4 with a detail.
constexpr u8 kFlagsBase = 9;
constexpr u8 kFlagSaveTitle = 2;
constexpr u8 kFlagDetail = 4;
constexpr s32 kDefaultMinFrames = 45;
constexpr s32 kSaveRequestSystemParamLanguage = 8;
// Bytes of a formatted name: the list's names and the free-name search's buffer.
constexpr u32 kSaveNameBytes = sizeof(SaveName);
constexpr u32 kFreeNameBytes = 32;

// The utility's result when the user aborted; the abort status tells how.
constexpr s32 kResultAborted = 2;

// Points into the request record itself, so whatever is written through it lands in the very block
// handed to the utility.
Ptr<SceUtilitySavedataParam> param_of(SaveReqP req) { return req.at(&SaveReq::param); }

// The list-mode records hold at most the work buffer's 32 entries, whatever count they are
// given or report.
u32 list_bound(s32 n) {
  // A negative count has to be caught before the cast: -1 as u32 would be huge and come out as 32
  // entries instead of none.
  if (n < 0) return 0;
  return static_cast<u32>(n) < kSaveListEntries ? static_cast<u32>(n) : kSaveListEntries;
}

// The second parameter is ignored; it only gives this the signature of the two game functions
// bound to it at the end. Example: 9 stays 9, while 7 or -1 becomes 1.
s32 system_language(Game g, u32) {
  GuestFrame frame(g);
  Ptr<s32> v = frame.alloc<s32>();
  os::sceUtilityGetSystemParamInt(g, kSaveRequestSystemParamLanguage, v);
  const s32 lang = *v;
  return (lang >= 0 && lang <= 5) || lang == 9 ? lang : 1;
}

// A starter's common part: build, let the mode prepare its buffers, start.
template <typename Prepare>
s32 save_request_start(Game g, SaveReqP req, s32 mode, s32 aux, Ptr<const char> save_name, Ptr<const char> file_name,
                       Prepare prepare) {
  // The order is fixed. SysDlg_SaveRequest zeroes the whole parameter block, so a record address
  // set by prepare before it would be lost, and SysDlg_SaveStart clears list_count, which some
  // prepares still read.
  SysDlg_SaveRequest(g, req, mode, aux, save_name, file_name);
  prepare();
  return SysDlg_SaveStart(g, req);
}
// For modes that need no buffers beyond the parameter block.
s32 save_request_start(Game g, SaveReqP req, s32 mode, s32 aux, Ptr<const char> save_name, Ptr<const char> file_name) {
  return save_request_start(g, req, mode, aux, save_name, file_name, [] {});
}

}  // namespace

// ---- starters -------------------------------------------------------------------------------

GAME_BODY(SysDlg_SaveMakeDataSecure, s32, SaveReqP req, s32 aux, Ptr<const char> save_name, Ptr<const char> file_name) {
  return save_request_start(g, req, kSaveModeMakeDataSecure, aux, save_name, file_name);
}

GAME_BODY(SysDlg_SaveWriteDataSecure, s32, SaveReqP req, s32 aux, Ptr<const char> save_name,
          Ptr<const char> file_name) {
  return save_request_start(g, req, kSaveModeWriteDataSecure, aux, save_name, file_name);
}

GAME_BODY(SysDlg_SaveReadDataSecure, s32, SaveReqP req, s32 aux, Ptr<const char> save_name, Ptr<const char> file_name) {
  return save_request_start(g, req, kSaveModeReadDataSecure, aux, save_name, file_name);
}

GAME_BODY(SysDlg_SaveGetSize, s32, SaveReqP req, s32 aux, Ptr<const char> save_name) {
  // The size entry must already be filled with SaveReq_SetListEntry: this clears the info record
  // but not the entry, and starts the utility at once. The null file name makes SysDlg_SaveRequest
  // use the default one.
  return save_request_start(g, req, kSaveModeGetSize, aux, save_name, Ptr<const char>{}, [&] {
    Ptr<SaveSizeInfo> info = req.at(&SaveReq::size_info);
    guest_fill(info, 0, sizeof(SaveSizeInfo));
    info->secure_count = 1;
    info->secure_entries = req->size_entries;
    param_of(req)->size_info = info.addr();
  });
}

GAME_BODY(SysDlg_SaveList, s32, SaveReqP req, s32 aux, Ptr<const char> save_name) {
  return save_request_start(g, req, kSaveModeList, aux, save_name, Ptr<const char>{}, [&] {
    // The offset of the file-list entry doubles as the byte size of the list before it: 32 entries
    // of 72 bytes, 2304 in all. Clearing them removes what an earlier listing left.
    guest_fill(req->id_list_entries, 0, kSaveWorkFileListEntry, kSaveWorkFileListEntry);
    Ptr<SaveIdListInfo> info = req.at(&SaveReq::id_list_info);
    guest_fill(info, 0, sizeof(SaveIdListInfo));
    // SaveReq_SetListCount must be called before each listing, as every start resets the count;
    // without it the capacity is 0.
    info->capacity = static_cast<s32>(list_bound(req->list_count));
    info->entries = req->id_list_entries;
    param_of(req)->id_list = info.addr();
  });
}

GAME_BODY(SysDlg_SaveFiles, s32, SaveReqP req, s32 aux, Ptr<const char> save_name) {
  return save_request_start(g, req, kSaveModeFiles, aux, save_name, Ptr<const char>{}, [&] {
    guest_fill(req->file_list_entry, 0, kSaveFileListEntryBytes, kSaveFileListEntryBytes);
    Ptr<SaveFileListInfo> info = req.at(&SaveReq::file_list_info);
    guest_fill(info, 0, sizeof(SaveFileListInfo));
    // Matches the single 80-byte entry in the work buffer; the other capacities stay 0 from the
    // fill.
    info->secure_capacity = 1;
    info->secure_entries = req->file_list_entry;
    param_of(req)->file_list = info.addr();
  });
}

GAME_BODY(SysDlg_SaveListSave, s32, SaveReqP req, s32 aux, Ptr<const char> save_name, Ptr<const char> name_format,
          Ptr<const char> file_name) {
  return save_request_start(g, req, kSaveModeListSave, aux, save_name, file_name, [&] {
    SysDlg_SaveBuildNameList(g, req, name_format);
    Ptr<SaveNewData> entry = req.at(&SaveReq::new_data);
    guest_fill(entry, 0, sizeof(SaveNewData));
    // The new entry's icon has its own slot, 4, which the loop over slots 0 to 3 in
    // SysDlg_SaveRequest leaves out.
    SaveReq_FillFileData(g, req, entry.at(&SaveNewData::icon), kSaveSlotNewIcon);
    param_of(req)->new_data = entry.addr();
  });
}

GAME_BODY(SysDlg_SaveListLoad, s32, SaveReqP req, s32 aux, Ptr<const char> save_name, Ptr<const char> name_format,
          Ptr<const char> file_name) {
  return save_request_start(g, req, kSaveModeListLoad, aux, save_name, file_name,
                            [&] { SysDlg_SaveBuildNameList(g, req, name_format); });
}

GAME_BODY(SysDlg_SaveListDelete, s32, SaveReqP req, s32 aux, Ptr<const char> save_name, Ptr<const char> name_format,
          Ptr<const char> file_name) {
  return save_request_start(g, req, kSaveModeListDelete, aux, save_name, file_name,
                            [&] { SysDlg_SaveBuildNameList(g, req, name_format); });
}

GAME_BODY(SysDlg_SaveDeleteData, s32, SaveReqP req, s32 aux, Ptr<const char> save_name) {
  return save_request_start(g, req, kSaveModeDeleteData, aux, save_name, k_SaveDefaultName);
}

GAME_BODY(SysDlg_SaveListAllDelete, s32, SaveReqP req, s32 aux) {
  // The null file name falls back to the default too, so both names end up the same.
  return save_request_start(g, req, kSaveModeListAllDelete, aux, k_SaveDefaultName, Ptr<const char>{});
}

GAME_BODY(SysDlg_SaveSizes, s32, SaveReqP req, s32 aux) {
  // Both result records lie inside the request, so this mode works without a work buffer. Clearing
  // them keeps the getters from returning an earlier request's figures.
  return save_request_start(g, req, kSaveModeSizes, aux, k_SaveDefaultName, k_SaveSizesFileName, [&] {
    guest_fill(req.at(&SaveReq::ms_free_info), 0, sizeof(SaveMsFreeInfo));
    guest_fill(req.at(&SaveReq::used_info), 0, sizeof(SaveUsedInfo));
    param_of(req)->ms_free = req.at(&SaveReq::ms_free_info).addr();
    param_of(req)->used = req.at(&SaveReq::used_info).addr();
  });
}

// Writes only these seven fields and leaves result alone, so callers zero their block first.
void dialog_common_init(Ptr<SceUtilityDialogCommon> c, u32 size, s32 language) {
  c->size = size;
  c->language = language;
  // Language 0 gets assignment 0 and any other gets 1, including the 1 that stands in for an
  // unsupported language.
  c->button_swap = language != 0 ? 1 : 0;
  c->graphics_priority = kDlgGraphicsPriority;
  c->access_priority = kDlgAccessPriority;
  c->font_priority = kDlgFontPriority;
  c->sound_priority = kDlgSoundPriority;
}

// ---- building, starting, polling ------------------------------------------------------------

GAME_BODY(SysDlg_SaveRequest, void, SaveReqP req, s32 mode, s32 aux, Ptr<const char> save_name,
          Ptr<const char> file_name) {
  const s32 lang = SysDlg_GetSystemLanguage(g, req.addr());
  Ptr<SceUtilitySavedataParam> p = param_of(req);
  // Also drops the previous request's result, abort status and mode records, so only the current
  // mode's prepare step sets such addresses.
  guest_fill(p, 0, kParamSize);
  dialog_common_init(p.at(&SceUtilitySavedataParam::base), kParamSize, lang);
  p->mode = mode;
  p->aux = aux;
  p->overwrite = req->overwrite;

  guest_copy(p.at(&SceUtilitySavedataParam::key), k_SaveDataKey.addr, sizeof(SceUtilitySavedataParam::key));
  p->data_buf = req->data_buf;
  p->data_buf_size = req->data_buf_size;
  p->data_size = req->data_size;
  // Copies 9 bytes into a 16-byte field; the rest stays zero from the fill.
  guest_copy(p.at(&SceUtilitySavedataParam::game_name), k_SaveGameName.addr, GuestVar<u8[9]>::size());

  // Names and texts are copied within their fields: a longer one is cut, never written on
  // into the fields behind it.
  guest_copy_str(p.at(&SceUtilitySavedataParam::save_name), save_name.addr());
  guest_copy_str(p.at(&SceUtilitySavedataParam::file_name), file_name ? file_name.addr() : k_SaveDefaultName.addr());

  guest_copy(p.at(&SceUtilitySavedataParam::title), k_SaveParamTitle.addr, GuestVar<u8[12]>::size());
  // The additions give 9 with no texts, 11 with a save title only, 13 with a detail only and 15
  // with both.
  u8 flags = kFlagsBase;
  if (req->save_title != 0) {
    guest_copy_str(p.at(&SceUtilitySavedataParam::save_title), req->save_title);
    flags += kFlagSaveTitle;
  }
  if (req->detail != 0) {
    guest_copy_str(p.at(&SceUtilitySavedataParam::detail), req->detail);
    flags += kFlagDetail;
  }
  p->parental_level = kParentalLevel;
  p->flags = flags;

  // Slot numbers equal the indices in files, so slot 3 fills files[3]. A slot never set gives a
  // record of zeros.
  for (s32 slot = kSaveSlotIcon0; slot <= kSaveSlotSnd0; ++slot)
    SaveReq_FillFileData(g, req, p.at(&SceUtilitySavedataParam::files).begin() + slot, slot);

  // Zero means the default, so a caller cannot ask for no delay with 0. A negative value is kept
  // and holds nothing back, since the poll and the result getter only test for a countdown above
  // 0.
  req->countdown = req->min_frames != 0 ? req->min_frames : kDefaultMinFrames;
}

// slot indexes the header arrays directly and must be 0 to 4. The one stored size serves as both
// capacity and length.
GAME_BODY(SaveReq_FillFileData, u32, SaveReqP req, Ptr<SaveFileData> record, s32 slot) {
  record->buf = req->file_buf[slot];
  record->buf_size = req->file_size[slot];
  record->size = req->file_size[slot];
  return record->buf;
}

GAME_BODY(SysDlg_SaveBuildNameList, void, SaveReqP req, Ptr<const char> name_format) {
  Ptr<SaveName> names(req->name_list);
  // Clears all 33 names, 660 bytes, so a shorter list does not run on into names from a longer
  // earlier one. With a count of 3, names 0 to 2 are written and the empty fourth ends the list.
  guest_fill(names.addr(), 0, kSaveNames * kSaveNameBytes, kSaveNames * kSaveNameBytes);
  // At most 32 names, each within its 20 bytes: the 33rd stays empty and ends the list.
  const u32 n = list_bound(req->list_count);
  for (u32 i = 0; i < n; ++i)
    libc::snprintf(g, (names + static_cast<s32>(i)).at(&SaveName::name), kSaveNameBytes, name_format, i);
  param_of(req)->save_name_list = names.addr();
}

// Leaves state as the last poll set it, possibly still idle from the request before. The countdown
// set while building keeps the result at -1 until a poll has refreshed the state.
GAME_BODY(SysDlg_SaveStart, s32, SaveReqP req) {
  // These apply to one request.
  req->list_count = 0;
  req->min_frames = 0;
  req->overwrite = 0;
  // The list modes take no power lock.
  const s32 mode = param_of(req)->mode;
  // Modes 4 to 7 are the list modes left out here; the LIST mode, 11, does take the lock.
  if (mode < kSaveModeListLoad || mode > kSaveModeListAllDelete) os::sceKernelPowerLock(g, 0);
  return os::sceUtilitySavedataInitStart(g, param_of(req).addr());
}

GAME_BODY(VLM_Savedata_PollAndFrameCountdown, void, SaveReqP req) {
  const s32 s = os::sceUtilitySavedataGetStatus(g);
  if (s == kUtilityStatusRunning) {
    req->state = kDlgStateRunning;
    os::sceUtilitySavedataUpdate(g, kUtilityDrawSpeed);
  } else if (s == kUtilityStatusFinished) {
    // Still not idle: the result is released only when a later poll finds the utility gone.
    req->state = kDlgStateRunning;
    os::sceUtilitySavedataShutdownStart(g);
    // Sent in every mode, the list modes too, which took no lock.
    os::sceKernelPowerUnlock(g, 0);
  } else if (s == kUtilityStatusNone) {
    req->state = kDlgStateIdle;
  } else {
    req->state = kDlgStateBusy;
  }
  // Counts polls in every state, alongside the utility's own work. With 45, a utility that takes
  // 60 polls is not delayed further, while one gone after 10 is held for 35 more. The state is
  // updated first, so it is current when the count reaches 0.
  if (req->countdown > 0) req->countdown -= 1;
}

GAME_BODY(SysDlg_SaveGetResult, s32, SaveReqP req) {
  if (req->state != kDlgStateIdle || req->countdown > 0) return -1;
  const s32 r = param_of(req)->base.result;
  // Results other than an abort, error codes included, pass through unchanged.
  if (r != kResultAborted) return r;
  const s32 abort = param_of(req)->abort_status;
  // Abort status 0 yields 0, the same value as a finished request; 1 yields -2 and anything else
  // 2.
  if (abort == 0) return 0;
  if (abort == 1) return -2;
  return 2;
}

// ---- setters and getters --------------------------------------------------------------------

GAME_BODY(SaveReq_SetWorkBuffer, u32, SaveReqP req, u32 buffer) {
  // Only addresses are stored, nothing is cleared. The buffer must hold 3068 bytes and be set
  // before the starters that list, size or build names, as they write through these addresses. The
  // return value is the first address behind it.
  req->id_list_entries = buffer;
  req->file_list_entry = buffer + kSaveWorkFileListEntry;
  req->size_entries = buffer + kSaveWorkSizeEntries;
  req->name_list = buffer + kSaveWorkNameList;
  return buffer + kSaveWorkBytes;
}

GAME_BODY(SaveReq_SetFile, void, SaveReqP req, s32 slot, u32 size, u32 buffer) {
  // The header has five slots; another number would write over its neighbours.
  if (slot < 0 || slot >= kSaveSlots) return;
  // Starting a request does not reset the slots, so a file stays attached to later requests until
  // its slot is set to 0, 0.
  req->file_size[slot] = size;
  req->file_buf[slot] = buffer;
}

GAME_BODY(SaveReq_SetTexts, void, SaveReqP req, u32 save_title, u32 detail) {
  // Keeps the addresses, not the text: the strings are read when the request is built and must
  // still be there then.
  req->save_title = save_title;
  req->detail = detail;
}

GAME_BODY(SaveReq_SetData, void, SaveReqP req, u32 size, u32 buffer) {
  req->data_buf_size = size;
  req->data_size = size;
  req->data_buf = buffer;
}

GAME_BODY(SaveReq_SetListCount, void, SaveReqP req, s32 n) {
  // Caps only the upper end: 50 becomes 32, while -1 is stored as it is and later counts as no
  // names.
  req->list_count = n > static_cast<s32>(kSaveListEntries) ? static_cast<s32>(kSaveListEntries) : n;
}

// Sets how many polls the next request's result is held back at least; the start clears it again.
GAME_BODY(SaveReq_SetWord72, void, SaveReqP req, s32 frames) { req->min_frames = frames; }

GAME_BODY(SaveReq_SetOverwrite, void, SaveReqP req, s32 flag) { req->overwrite = flag; }

GAME_BODY(SaveReq_SetListEntry, void, SaveReqP req, s32 i, s32 size, Ptr<const char> name) {
  // The work buffer holds one size entry: any other index would write into the name list.
  if (i != 0) return;
  // Writes into the work buffer, so SaveReq_SetWorkBuffer must come first. A name too long for its
  // 16-byte field is cut.
  Ptr<SaveSizeEntry> e(req->size_entries);
  guest_fill(e, 0, sizeof(SaveSizeEntry));
  e->size = size;
  guest_copy_str(e.at(&SaveSizeEntry::name), name.addr());
}

// Tells whether any of the five slots has a size or a buffer: 1 if so, 0 if all are empty. It does
// not return a slot number.
GAME_BODY(SaveReq_FirstFreeFile, s32, SaveReqP req) {
  for (s32 slot = 0; slot < kSaveSlots; ++slot)
    if (req->file_size[slot] != 0 || req->file_buf[slot] != 0) return 1;
  return 0;
}

// The pointer leads into the parameter block, so the next build overwrites the text behind it.
GAME_BODY(SaveReq_GetSaveName, Ptr<char>, SaveReqP req) {
  return param_of(req).at(&SceUtilitySavedataParam::save_name).begin();
}

GAME_BODY(SaveReq_GetDetail, Ptr<char>, SaveReqP req) {
  return param_of(req).at(&SceUtilitySavedataParam::detail).begin();
}

// The list entries start the work buffer, so their address is the buffer's own.
GAME_BODY(SaveReq_GetWorkBuffer, u32, SaveReqP req) { return req->id_list_entries; }

// i must be 0 to 31 and below the found count; entries past that were only cleared.
GAME_BODY(SaveReq_GetListEntry, Ptr<SaveListEntry>, SaveReqP req, s32 i) {
  return Ptr<SaveListEntry>(req->id_list_entries) + i;
}

// The count as the utility reported it, not limited to 32 as the searches limit it.
GAME_BODY(SaveReq_GetListResult, s32, SaveReqP req) { return req->id_list_info.found; }

// Offset 1708 is size_info at 1672 plus 36; it is filled by a GETSIZE request.
GAME_BODY(SaveReq_GetWord1708, s32, SaveReqP req) { return req->size_info.needed_kb; }

// Offset 1764 is ms_free_info at 1756 plus 8; it is filled by a SIZES request.
GAME_BODY(SaveReq_GetWord1764, s32, SaveReqP req) { return req->ms_free_info.free_kb; }

// Offset 1780 is used_info at 1776 plus 4, from the same SIZES request.
GAME_BODY(SaveReq_GetWord1780, s32, SaveReqP req) { return req->used_info.used_kb; }

// ---- searches -------------------------------------------------------------------------------

GAME_BODY(SaveReq_FindFreeSaveName, s32, SaveReqP req, Ptr<const char> name_format) {
  GuestFrame frame(g);
  Ptr<char> name = frame.alloc<char>(kFreeNameBytes);
  const u32 found = list_bound(req->id_list_info.found);
  Ptr<SaveListEntry> entries(req->id_list_entries);
  // list_count was reset when the listing started, so it must be set again before this search, or
  // the loop does not run and the answer is -1. With a count of 3 and the names for 0 and 2 taken,
  // the result is 1.
  for (s32 n = 0; n < req->list_count; ++n) {
    libc::snprintf(g, name, kFreeNameBytes, name_format, n);
    bool taken = false;
    // Letter case is ignored, so a name differing only in case counts as taken.
    for (u32 i = 0; i < found && !taken; ++i)
      taken = libc::strcasecmp(g, name, (entries + static_cast<s32>(i)).at(&SaveListEntry::name)) == 0;
    if (!taken) return n;
  }
  return -1;
}

// Returns the index of the most recently modified entry, not a time, or -1 when the list is empty.
GAME_BODY(SysDlg_SaveGetFileTime, s32, SaveReqP req) {
  GuestFrame frame(g);
  Ptr<u64> time = frame.alloc<u64>();
  const u32 found = list_bound(req->id_list_info.found);
  Ptr<SaveListEntry> entries(req->id_list_entries);
  u64 best = 0;
  s32 newest = -1;
  for (u32 i = 0; i < found; ++i) {
    // Turns the date fields into one 64-bit number, so that two dates compare in a single step.
    os::sceRtcGetWin32FileTime(g, (entries + static_cast<s32>(i)).at(&SaveListEntry::modified).addr(), time);
    // Strictly greater, so the first of equal times wins: 5, 9, 9 gives index 1. A time of 0 is
    // never chosen.
    if (*time > best) {
      best = *time;
      newest = static_cast<s32>(i);
    }
  }
  return newest;
}

// The sum wraps at 32 bits, and a count of 0 or less gives 0.
GAME_BODY(SaveReq_SumSizes, u32, u32 ignored, Ptr<const u8> bytes, s32 count) {
  u32 sum = 0;
  for (s32 i = 0; i < count; ++i) sum += bytes[i];
  return sum;
}

// One rule, in two functions of the game: the save-data and the keyboard requests each ask
// their own copy.
GAME_BODY_AS(SysDlg_GetSystemLanguage, system_language);
GAME_BODY_AS(SysDlg_GetOskLanguage, system_language);
