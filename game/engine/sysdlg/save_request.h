// Save-data requests: one request record wraps the platform's save-data utility. The save
// flows fill its header with setters (data buffer, icon and sound files, texts, list size,
// overwrite flag), call one of twelve starters (one per utility mode) and then watch the
// request from their per-frame steps. The starters fill the utility's parameter block inside
// the record from the header and from the game image (game name, save title, the save data's
// key), keep the list, file-list and size buffers some modes need, and take the power lock
// while a request runs; the frame render polls the utility once per frame, and every result
// is held back until a minimum number of frames has passed, so that a message shown while the
// game saves stays on screen long enough to be read.
#pragma once
#include "game/layer/game.h"

// The header every utility's parameter block begins with: its size, the dialog settings and
// the utility's result.
struct GUEST_RECORD SceUtilityDialogCommon {
  u32 size;               // +0  of the whole parameter block
  s32 language;           // +4
  s32 button_swap;        // +8  confirm-button assignment
  s32 graphics_priority;  // +12
  s32 access_priority;    // +16
  s32 font_priority;      // +20
  s32 sound_priority;     // +24
  s32 result;             // +28 written by the utility
  u8 _32[16];
};
GUEST_LAYOUT(SceUtilityDialogCommon, 48, (size, 0), (language, 4), (button_swap, 8), (graphics_priority, 12),
             (access_priority, 16), (font_priority, 20), (sound_priority, 24), (result, 28));

// Fills a header the game's way: the block's size, the language given, the confirm button
// that goes with it and the dialog threads' priorities (the rest of the block as it is).
void dialog_common_init(Ptr<SceUtilityDialogCommon> c, u32 size, s32 language);

// A file record of the parameter block: an optional file of the save (icon, picture, sound).
struct GUEST_RECORD SaveFileData {
  u32 buf;       // +0
  u32 buf_size;  // +4
  u32 size;      // +8
  u32 unknown;   // +12 left 0
};
GUEST_LAYOUT(SaveFileData, 16, (buf, 0), (buf_size, 4), (size, 8), (unknown, 12));

// The platform's save-data parameter block, as handed to the utility. Only the fields the
// requests set or read are named.
struct GUEST_RECORD SceUtilitySavedataParam {
  SceUtilityDialogCommon base;  // +0  size 1536
  s32 mode;                     // +48
  u8 _52[4];
  s32 overwrite;         // +56
  char game_name[16];    // +60
  char save_name[20];    // +76
  u32 save_name_list;    // +96   names of 20 bytes, an empty one ends the list
  char file_name[16];    // +100
  u32 data_buf;          // +116
  u32 data_buf_size;     // +120
  u32 data_size;         // +124
  char title[128];       // +128  title of the parameter file
  char save_title[128];  // +256
  char detail[1024];     // +384
  u8 parental_level;     // +1408
  u8 flags;              // +1409
  u8 _1410[2];
  SaveFileData files[4];  // +1412 ICON0, ICON1, PIC1, SND0
  u32 new_data;           // +1476 the list-save mode's new-entry record
  u8 _1480[4];
  s32 abort_status;  // +1484 written by the utility
  u32 ms_free;       // +1488 free-space record
  u32 ms_data;       // +1492
  u32 used;          // +1496 used-space record
  u8 key[16];        // +1500 the save data's key
  u8 _1516[4];
  s32 aux;        // +1520 from the starter: the request's place in a sequence of
                  //       requests (0 alone, 1 first, 2 middle, 3 last)
  u32 id_list;    // +1524 the LIST mode's record
  u32 file_list;  // +1528 the FILES mode's record
  u32 size_info;  // +1532 the GETSIZE mode's record
};
GUEST_LAYOUT(SceUtilitySavedataParam, 1536, (base, 0), (mode, 48), (overwrite, 56), (game_name, 60), (save_name, 76),
             (save_name_list, 96), (file_name, 100), (data_buf, 116), (data_buf_size, 120), (data_size, 124),
             (title, 128), (save_title, 256), (detail, 384), (parental_level, 1408), (flags, 1409), (files, 1412),
             (new_data, 1476), (abort_status, 1484), (ms_free, 1488), (ms_data, 1492), (used, 1496), (key, 1500),
             (aux, 1520), (id_list, 1524), (file_list, 1528), (size_info, 1532));

// A date and time as the utility reports it.
struct GUEST_RECORD SaveDateTime {
  u16 year, month, day, hour, minute, second;  // +0 .. +10
  u32 microsecond;                             // +12
};
GUEST_LAYOUT(SaveDateTime, 16, (year, 0), (month, 2), (day, 4), (hour, 6), (minute, 8), (second, 10),
             (microsecond, 12));

// The work buffer's records: an entry of the LIST mode, a size entry of GETSIZE, and a name
// of the list modes' save-name list.
struct GUEST_RECORD SaveListEntry {
  s32 mode;               // +0
  SaveDateTime created;   // +4
  SaveDateTime accessed;  // +20
  SaveDateTime modified;  // +36
  char name[20];          // +52
};
GUEST_LAYOUT(SaveListEntry, 72, (mode, 0), (created, 4), (accessed, 20), (modified, 36), (name, 52));

struct GUEST_RECORD SaveSizeEntry {
  s64 size;       // +0
  char name[16];  // +8
};
GUEST_LAYOUT(SaveSizeEntry, 24, (size, 0), (name, 8));

struct GUEST_RECORD SaveName {
  char name[20];
};
GUEST_LAYOUT(SaveName, 20, (name, 0));

// The records of the work area behind the parameter block.
struct GUEST_RECORD SaveIdListInfo {
  s32 capacity;  // +0
  s32 found;     // +4 written by the utility
  u32 entries;   // +8 SaveListEntry array
};
GUEST_LAYOUT(SaveIdListInfo, 12, (capacity, 0), (found, 4), (entries, 8));

struct GUEST_RECORD SaveFileListInfo {
  u32 secure_capacity, normal_capacity, system_capacity;  // +0
  u32 secure_count, normal_count, system_count;           // +12
  u32 secure_entries, normal_entries, system_entries;     // +24
};
GUEST_LAYOUT(SaveFileListInfo, 36, (secure_capacity, 0), (normal_capacity, 4), (system_capacity, 8), (secure_count, 12),
             (normal_count, 16), (system_count, 20), (secure_entries, 24), (normal_entries, 28), (system_entries, 32));

struct GUEST_RECORD SaveSizeInfo {
  s32 secure_count;        // +0
  s32 normal_count;        // +4
  u32 secure_entries;      // +8  SaveSizeEntry array
  u32 normal_entries;      // +12
  s32 sector_size;         // +16
  s32 free_sectors;        // +20
  s32 free_kb;             // +24
  char free_text[8];       // +28
  s32 needed_kb;           // +36
  char needed_text[8];     // +40
  s32 overwrite_kb;        // +48
  char overwrite_text[8];  // +52
};
GUEST_LAYOUT(SaveSizeInfo, 60, (secure_count, 0), (normal_count, 4), (secure_entries, 8), (normal_entries, 12),
             (sector_size, 16), (free_sectors, 20), (free_kb, 24), (free_text, 28), (needed_kb, 36), (needed_text, 40),
             (overwrite_kb, 48), (overwrite_text, 52));

struct GUEST_RECORD SaveNewData {
  SaveFileData icon;  // +0
  u32 title;          // +16 left 0
};
GUEST_LAYOUT(SaveNewData, 20, (icon, 0), (title, 16));

struct GUEST_RECORD SaveMsFreeInfo {
  s32 cluster_size;   // +0
  s32 free_clusters;  // +4
  s32 free_kb;        // +8
  char free_text[8];  // +12
};
GUEST_LAYOUT(SaveMsFreeInfo, 20, (cluster_size, 0), (free_clusters, 4), (free_kb, 8), (free_text, 12));

struct GUEST_RECORD SaveUsedInfo {
  s32 used_clusters;    // +0
  s32 used_kb;          // +4
  char used_text[8];    // +8
  s32 used_kb32;        // +16 in 32-KB clusters
  char used_text32[8];  // +20
};
GUEST_LAYOUT(SaveUsedInfo, 28, (used_clusters, 0), (used_kb, 4), (used_text, 8), (used_kb32, 16), (used_text32, 20));

// File slots of the header.
inline constexpr s32 kSaveSlotIcon0 = 0;
inline constexpr s32 kSaveSlotSnd0 = 3;
inline constexpr s32 kSaveSlotNewIcon = 4;  // the new-save entry of the list-save mode
inline constexpr s32 kSaveSlots = 5;

// The work buffer (SaveReq_SetWorkBuffer): 32 list entries, one file-list entry, one size
// entry and 33 names.
inline constexpr u32 kSaveListEntries = 32;
inline constexpr u32 kSaveFileListEntryBytes = 80;
inline constexpr u32 kSaveNames = 33;
inline constexpr u32 kSaveWorkFileListEntry = kSaveListEntries * sizeof(SaveListEntry);        // 2304
inline constexpr u32 kSaveWorkSizeEntries = kSaveWorkFileListEntry + kSaveFileListEntryBytes;  // 2384
inline constexpr u32 kSaveWorkNameList = kSaveWorkSizeEntries + sizeof(SaveSizeEntry);         // 2408
inline constexpr u32 kSaveWorkBytes = kSaveWorkNameList + kSaveNames * sizeof(SaveName);       // 3068
static_assert(kSaveWorkBytes == 3068);

// The request record: 1808 bytes.
struct GUEST_RECORD SaveReq {
  s32 state;                        // +0    0 utility starting or stopping, 1 running or just finished, 2 idle
  s32 countdown;                    // +4    frames before a result is reported
  u32 file_size[5];                 // +8
  u32 file_buf[5];                  // +28
  u32 save_title;                   // +48   text, or 0
  u32 detail;                       // +52   text, or 0
  u32 data_buf_size;                // +56
  u32 data_size;                    // +60
  u32 data_buf;                     // +64
  s32 list_count;                   // +68   names of the list modes, capacity of LIST (0..32)
  s32 min_frames;                   // +72   countdown of the next request; 0: 45
  s32 overwrite;                    // +76
  SceUtilitySavedataParam param;    // +80
  SaveIdListInfo id_list_info;      // +1616
  u32 id_list_entries;              // +1628 the work buffer
  SaveFileListInfo file_list_info;  // +1632
  u32 file_list_entry;              // +1668
  SaveSizeInfo size_info;           // +1672
  u32 size_entries;                 // +1732
  SaveNewData new_data;             // +1736
  SaveMsFreeInfo ms_free_info;      // +1756
  SaveUsedInfo used_info;           // +1776
  u32 name_list;                    // +1804
};
GUEST_LAYOUT(SaveReq, 1808, (state, 0), (countdown, 4), (file_size, 8), (file_buf, 28), (save_title, 48), (detail, 52),
             (data_buf_size, 56), (data_size, 60), (data_buf, 64), (list_count, 68), (min_frames, 72), (overwrite, 76),
             (param, 80), (id_list_info, 1616), (id_list_entries, 1628), (file_list_info, 1632),
             (file_list_entry, 1668), (size_info, 1672), (size_entries, 1732), (new_data, 1736), (ms_free_info, 1756),
             (used_info, 1776), (name_list, 1804));
using SaveReqP = Ptr<SaveReq>;

// Request states (+0 of the save-data and keyboard requests), as the poll leaves them.
inline constexpr s32 kDlgStateBusy = 0;     // the utility starting or shutting down
inline constexpr s32 kDlgStateRunning = 1;  // running or just finished
inline constexpr s32 kDlgStateIdle = 2;     // no utility dialog

// Utility status values of the save-data and keyboard utilities.
inline constexpr s32 kUtilityStatusNone = 0;
inline constexpr s32 kUtilityStatusRunning = 2;
inline constexpr s32 kUtilityStatusFinished = 3;
// The draw speed the poll passes to the utilities' update calls.
inline constexpr s32 kUtilityDrawSpeed = 2;

// Thread priorities both utilities run with: graphics, file access, font, sound.
inline constexpr s32 kDlgGraphicsPriority = 17;
inline constexpr s32 kDlgAccessPriority = 19;
inline constexpr s32 kDlgFontPriority = 18;
inline constexpr s32 kDlgSoundPriority = 16;

// Utility modes of the starters.
inline constexpr s32 kSaveModeListLoad = 4;
inline constexpr s32 kSaveModeListSave = 5;
inline constexpr s32 kSaveModeListDelete = 6;
inline constexpr s32 kSaveModeListAllDelete = 7;
inline constexpr s32 kSaveModeSizes = 8;
inline constexpr s32 kSaveModeList = 11;
inline constexpr s32 kSaveModeFiles = 12;
inline constexpr s32 kSaveModeMakeDataSecure = 13;
inline constexpr s32 kSaveModeReadDataSecure = 15;
inline constexpr s32 kSaveModeWriteDataSecure = 17;
inline constexpr s32 kSaveModeDeleteData = 21;
inline constexpr s32 kSaveModeGetSize = 22;

GUEST_VAR(0x08a80330, SaveReq, g_SaveReq);

// Image data copied into every request.
IMAGE_STRING(0x08a4bb54, k_SaveDefaultName);    // file name (and save name) where none is given
IMAGE_STRING(0x08a4bb58, k_SaveSizesFileName);  // the SIZES mode's file name
GUEST_VAR(0x08a4bb64, u8[9], k_SaveGameName);
GUEST_VAR(0x08a4bb70, u8[12], k_SaveParamTitle);
GUEST_VAR(0x08a5ae28, u8[16], k_SaveDataKey);  // the game's own data: copied, never logged

// Starters, one per utility mode: each builds the request, prepares the mode's buffers and
// starts the utility; the start's result. aux goes to the parameter block unchanged.
GAME_FN(0x089d8a2c, SysDlg_SaveMakeDataSecure, s32, SaveReqP req, s32 aux, Ptr<const char> save_name,
        Ptr<const char> file_name);
GAME_FN(0x089d8a88, SysDlg_SaveWriteDataSecure, s32, SaveReqP req, s32 aux, Ptr<const char> save_name,
        Ptr<const char> file_name);
GAME_FN(0x089d8ae4, SysDlg_SaveReadDataSecure, s32, SaveReqP req, s32 aux, Ptr<const char> save_name,
        Ptr<const char> file_name);
GAME_FN(0x089d8b40, SysDlg_SaveGetSize, s32, SaveReqP req, s32 aux, Ptr<const char> save_name);
GAME_FN(0x089d8bdc, SysDlg_SaveList, s32, SaveReqP req, s32 aux, Ptr<const char> save_name);
GAME_FN(0x089d8c98, SysDlg_SaveFiles, s32, SaveReqP req, s32 aux, Ptr<const char> save_name);
GAME_FN(0x089d8d50, SysDlg_SaveListSave, s32, SaveReqP req, s32 aux, Ptr<const char> save_name,
        Ptr<const char> name_format, Ptr<const char> file_name);
GAME_FN(0x089d8dfc, SysDlg_SaveListLoad, s32, SaveReqP req, s32 aux, Ptr<const char> save_name,
        Ptr<const char> name_format, Ptr<const char> file_name);
GAME_FN(0x089d8e68, SysDlg_SaveListDelete, s32, SaveReqP req, s32 aux, Ptr<const char> save_name,
        Ptr<const char> name_format, Ptr<const char> file_name);
GAME_FN(0x089d8ed4, SysDlg_SaveDeleteData, s32, SaveReqP req, s32 aux, Ptr<const char> save_name);
GAME_FN(0x089d8f30, SysDlg_SaveListAllDelete, s32, SaveReqP req, s32 aux);
GAME_FN(0x089d8f88, SysDlg_SaveSizes, s32, SaveReqP req, s32 aux);

// Building, starting and polling.
GAME_FN(0x089d9034, SysDlg_SaveRequest, void, SaveReqP req, s32 mode, s32 aux, Ptr<const char> save_name,
        Ptr<const char> file_name);
GAME_FN(0x089d93d0, SaveReq_FillFileData, u32, SaveReqP req, Ptr<SaveFileData> record, s32 slot);
GAME_FN(0x089d9468, SysDlg_SaveBuildNameList, void, SaveReqP req, Ptr<const char> name_format);
GAME_FN(0x089d9524, SysDlg_SaveStart, s32, SaveReqP req);
GAME_FN(0x089d8930, VLM_Savedata_PollAndFrameCountdown, void, SaveReqP req);
// -1 while running or held back; then 0 done, 1 backed out, -2 or 2 (aborted), or an error.
GAME_FN(0x089d98dc, SysDlg_SaveGetResult, s32, SaveReqP req);

// Setters and getters.
GAME_FN(0x089d964c, SaveReq_SetWorkBuffer, u32, SaveReqP req, u32 buffer);
GAME_FN(0x089d96c4, SaveReq_SetFile, void, SaveReqP req, s32 slot, u32 size, u32 buffer);
GAME_FN(0x089d9728, SaveReq_SetTexts, void, SaveReqP req, u32 save_title, u32 detail);
GAME_FN(0x089d9768, SaveReq_SetData, void, SaveReqP req, u32 size, u32 buffer);
GAME_FN(0x089d9844, SaveReq_SetListCount, void, SaveReqP req, s32 n);
GAME_FN(0x089d987c, SaveReq_SetWord72, void, SaveReqP req, s32 frames);
GAME_FN(0x089d98ac, SaveReq_SetOverwrite, void, SaveReqP req, s32 flag);
GAME_FN(0x089d97b4, SaveReq_SetListEntry, void, SaveReqP req, s32 i, s32 size, Ptr<const char> name);
GAME_FN(0x089d95a4, SaveReq_FirstFreeFile, s32, SaveReqP req);
GAME_FN(0x089d9c58, SaveReq_GetSaveName, Ptr<char>, SaveReqP req);
GAME_FN(0x089d9cc4, SaveReq_GetDetail, Ptr<char>, SaveReqP req);
GAME_FN(0x089d9cec, SaveReq_GetWorkBuffer, u32, SaveReqP req);
GAME_FN(0x089d9c80, SaveReq_GetListEntry, Ptr<SaveListEntry>, SaveReqP req, s32 i);
GAME_FN(0x089d9a14, SaveReq_GetListResult, s32, SaveReqP req);
GAME_FN(0x089d99ec, SaveReq_GetWord1708, s32, SaveReqP req);
GAME_FN(0x089d999c, SaveReq_GetWord1764, s32, SaveReqP req);
GAME_FN(0x089d99c4, SaveReq_GetWord1780, s32, SaveReqP req);

// Searches over the list result, and a byte sum.
GAME_FN(0x089d9b40, SaveReq_FindFreeSaveName, s32, SaveReqP req, Ptr<const char> name_format);
GAME_FN(0x089d9a3c, SysDlg_SaveGetFileTime, s32, SaveReqP req);
GAME_FN(0x089d9d14, SaveReq_SumSizes, u32, u32 ignored, Ptr<const u8> bytes, s32 count);

// The system language as the utilities take it: 0 to 5 and 9 as they are, anything else 1.
GAME_FN(0x089d9d90, SysDlg_GetSystemLanguage, s32, u32 ignored);
