// Save-data requests: the parameter block every starter builds, names and texts kept inside
// their fields, the system language, the name list, the setters and getters, the searches
// over a list result, the result mapping, and whole requests through the runtime's own
// save-data utility on a temporary memory stick.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/engine/sysdlg/save_request.h"
#include "runtime/core/hle_log.h"
#include "runtime/media/utility_dialogs.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kWork = 0x09000000;             // the work buffer
constexpr u32 kSaveRequestData = 0x09010000;  // the data buffer
constexpr u32 kTexts = 0x09020000;            // save title and detail
constexpr u32 kNames = 0x09030000;            // names and formats passed to the starters
constexpr u32 kReqBytes = sizeof(SaveReq);

const std::string k_gameName = "KSTN01234";  // 9 bytes, no terminator in the image
const std::string k_title = "VELMORA SAVE";  // 12 bytes
const std::vector<u8> k_key = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                               0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};

class SaveRequests : public GameTest {
 protected:
  void SetUp() override {
    req = g_SaveReq.ptr();
    m.poke_str(k_SaveDefaultName.addr(), "DAT");
    m.poke_str(k_SaveSizesFileName.addr(), "SZ");
    m.poke_bytes(k_SaveGameName.addr, k_gameName.data(), 9);
    m.poke_bytes(k_SaveParamTitle.addr, k_title.data(), 12);
    m.poke_bytes(k_SaveDataKey.addr, k_key.data(), 16);
    EXPECT_EQ(SaveReq_SetWorkBuffer(g(), req, kWork), kWork + 3068);
    system_language = 1;
    m.fake(os::sceUtilityGetSystemParamInt, [this](Game, u32 id, Ptr<s32> v) -> s32 {
      if (id == 8) *v = system_language;
      return 0;
    });
  }
  Game g() { return m.game(); }
  Ptr<SceUtilitySavedataParam> param() { return req.at(&SaveReq::param); }
  u32 field(u32 offset) const { return m.peek<u32>(g_SaveReq.addr + 80 + offset); }
  std::string text(u32 addr) const { return m.peek_str(addr); }
  Ptr<const char> str(u32 slot, const std::string& s) {
    m.poke_str(kNames + 64 * slot, s);
    return Ptr<const char>(kNames + 64 * slot);
  }

  SaveReqP req;
  s32 system_language;
};

// ---- the parameter block --------------------------------------------------------------------

struct Starter {
  const char* name;
  s32 mode;
  bool takes_names;  // save name (and file name) from the caller
  bool takes_file;
  bool name_list;
  // The mode-specific words and what they point at: +96, +1476, +1488, +1496, +1524, +1528, +1532.
  u32 list, new_data, ms_free, used, id_list, file_list, size_info;
};

TEST_F(SaveRequests, EveryStarterBuildsItsParameterBlock) {
  auto& starts = m.fake(os::sceUtilitySavedataInitStart, [](Game, u32) -> s32 { return 0x1234; });
  auto& locks = m.fake(os::sceKernelPowerLock);
  const u32 r = g_SaveReq.addr;
  const u32 names = kWork + 2408;
  const Starter starters[] = {
      {"MakeDataSecure", 13, true, true, false, 0, 0, 0, 0, 0, 0, 0},
      {"WriteDataSecure", 17, true, true, false, 0, 0, 0, 0, 0, 0, 0},
      {"ReadDataSecure", 15, true, true, false, 0, 0, 0, 0, 0, 0, 0},
      {"GetSize", 22, true, false, false, 0, 0, 0, 0, 0, 0, r + 1672},
      {"List", 11, true, false, false, 0, 0, 0, 0, r + 1616, 0, 0},
      {"Files", 12, true, false, false, 0, 0, 0, 0, 0, r + 1632, 0},
      {"ListSave", 5, true, true, true, names, r + 1736, 0, 0, 0, 0, 0},
      {"ListLoad", 4, true, true, true, names, 0, 0, 0, 0, 0, 0},
      {"ListDelete", 6, true, true, true, names, 0, 0, 0, 0, 0, 0},
      {"DeleteData", 21, true, false, false, 0, 0, 0, 0, 0, 0, 0},
      {"ListAllDelete", 7, false, false, false, 0, 0, 0, 0, 0, 0, 0},
      {"Sizes", 8, false, false, false, 0, 0, r + 1756, r + 1776, 0, 0, 0},
  };
  for (const Starter& s : starters) {
    SCOPED_TRACE(s.name);
    // The header, as a save flow fills it; stale bytes everywhere else.
    for (u32 i = 80; i < kReqBytes; i += 4) m.poke<u32>(r + i, 0xA5A5A5A5);
    for (u32 i = 0; i < 3068; i += 4) m.poke<u32>(kWork + i, 0xA5A5A5A5);
    SaveReq_SetWorkBuffer(g(), req, kWork);
    for (s32 slot = 0; slot < 5; ++slot) SaveReq_SetFile(g(), req, slot, 100 + slot, 0x09100000 + 0x1000 * slot);
    m.poke_str(kTexts, "Stage 4 cleared");
    m.poke_str(kTexts + 256, "Pilot: ACE");
    SaveReq_SetTexts(g(), req, kTexts, kTexts + 256);
    SaveReq_SetData(g(), req, 0x800, kSaveRequestData);
    SaveReq_SetListCount(g(), req, 3);
    SaveReq_SetWord72(g(), req, 60);
    SaveReq_SetOverwrite(g(), req, 1);
    Ptr<const char> save = str(0, "SLOT1"), format = str(1, "SAVE%02d"), file = str(2, "GAMEDATA");

    const size_t before_locks = locks.count();
    s32 result = 0;
    switch (s.mode) {
      case 13: result = SysDlg_SaveMakeDataSecure(g(), req, 77, save, file); break;
      case 17: result = SysDlg_SaveWriteDataSecure(g(), req, 77, save, file); break;
      case 15: result = SysDlg_SaveReadDataSecure(g(), req, 77, save, file); break;
      case 22: result = SysDlg_SaveGetSize(g(), req, 77, save); break;
      case 11: result = SysDlg_SaveList(g(), req, 77, save); break;
      case 12: result = SysDlg_SaveFiles(g(), req, 77, save); break;
      case 5: result = SysDlg_SaveListSave(g(), req, 77, save, format, file); break;
      case 4: result = SysDlg_SaveListLoad(g(), req, 77, save, format, file); break;
      case 6: result = SysDlg_SaveListDelete(g(), req, 77, save, format, file); break;
      case 21: result = SysDlg_SaveDeleteData(g(), req, 77, save); break;
      case 7: result = SysDlg_SaveListAllDelete(g(), req, 77); break;
      case 8: result = SysDlg_SaveSizes(g(), req, 77); break;
    }
    EXPECT_EQ(result, 0x1234);
    EXPECT_EQ(std::get<0>(starts.calls.back()), r + 80);
    EXPECT_EQ(locks.count() - before_locks, s.mode >= 4 && s.mode <= 7 ? 0u : 1u);

    // The common fields.
    EXPECT_EQ(field(0), 1536u);
    EXPECT_EQ(field(4), 1u);  // language
    EXPECT_EQ(field(8), 1u);  // button assignment
    EXPECT_EQ(field(12), 17u);
    EXPECT_EQ(field(16), 19u);
    EXPECT_EQ(field(20), 18u);
    EXPECT_EQ(field(24), 16u);
    EXPECT_EQ(field(28), 0u);
    EXPECT_EQ(field(48), static_cast<u32>(s.mode));
    EXPECT_EQ(field(56), 1u);  // overwrite
    EXPECT_EQ(text(r + 80 + 60), k_gameName);
    EXPECT_EQ(text(r + 80 + 76), s.takes_names ? "SLOT1" : "DAT");
    EXPECT_EQ(text(r + 80 + 100), s.takes_file ? "GAMEDATA" : s.mode == 8 ? "SZ" : "DAT");
    EXPECT_EQ(field(116), kSaveRequestData);
    EXPECT_EQ(field(120), 0x800u);
    EXPECT_EQ(field(124), 0x800u);
    EXPECT_EQ(text(r + 80 + 128), k_title);
    EXPECT_EQ(text(r + 80 + 256), "Stage 4 cleared");
    EXPECT_EQ(text(r + 80 + 384), "Pilot: ACE");
    EXPECT_EQ(m.peek<u8>(r + 80 + 1408), 5);
    EXPECT_EQ(m.peek<u8>(r + 80 + 1409), 9 + 2 + 4);
    for (u32 i = 0; i < 4; ++i) {
      EXPECT_EQ(field(1412 + 16 * i), 0x09100000 + 0x1000 * i);
      EXPECT_EQ(field(1416 + 16 * i), 100 + i);
      EXPECT_EQ(field(1420 + 16 * i), 100 + i);
      EXPECT_EQ(field(1424 + 16 * i), 0u);
    }
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(m.peek<u8>(r + 80 + 1500 + i), k_key[i]);
    EXPECT_EQ(field(1520), 77u);
    EXPECT_EQ(field(1484), 0u);
    EXPECT_EQ(field(1492), 0u);

    // The mode's own words, 0 in every other mode.
    EXPECT_EQ(field(96), s.list);
    EXPECT_EQ(field(1476), s.new_data);
    EXPECT_EQ(field(1488), s.ms_free);
    EXPECT_EQ(field(1496), s.used);
    EXPECT_EQ(field(1524), s.id_list);
    EXPECT_EQ(field(1528), s.file_list);
    EXPECT_EQ(field(1532), s.size_info);
    // Every other byte of the block is clear.
    u32 stray = 0;
    for (u32 i = 32; i < 48; ++i) stray += m.peek<u8>(r + 80 + i);
    for (u32 i = 69; i < 76; ++i) stray += m.peek<u8>(r + 80 + i);
    for (u32 i = 140; i < 256; ++i) stray += m.peek<u8>(r + 80 + i);
    EXPECT_EQ(stray, 0u);

    // What the mode prepared.
    if (s.name_list) {
      EXPECT_EQ(text(names), "SAVE00");
      EXPECT_EQ(text(names + 40), "SAVE02");
      EXPECT_EQ(text(names + 60), "");
    }
    if (s.new_data) {
      EXPECT_EQ(m.peek<u32>(r + 1736), 0x09104000u);
      EXPECT_EQ(m.peek<u32>(r + 1740), 104u);
      EXPECT_EQ(m.peek<u32>(r + 1744), 104u);
      EXPECT_EQ(m.peek<u32>(r + 1748), 0u);
      EXPECT_EQ(m.peek<u32>(r + 1752), 0u);
    }
    if (s.id_list) {
      EXPECT_EQ(m.peek<s32>(r + 1616), 3);  // the list count
      EXPECT_EQ(m.peek<u32>(r + 1620), 0u);
      EXPECT_EQ(m.peek<u32>(r + 1624), kWork);
      EXPECT_EQ(m.peek<u32>(kWork), 0u);
      EXPECT_EQ(m.peek<u32>(kWork + 2300), 0u);
    }
    if (s.file_list) {
      EXPECT_EQ(m.peek<u32>(r + 1632), 1u);
      for (u32 i = 4; i < 36; i += 4) EXPECT_EQ(m.peek<u32>(r + 1632 + i), i == 24 ? kWork + 2304 : 0u);
      EXPECT_EQ(m.peek<u32>(kWork + 2304), 0u);
      EXPECT_EQ(m.peek<u32>(kWork + 2380), 0u);
    }
    if (s.size_info) {
      EXPECT_EQ(m.peek<u32>(r + 1672), 1u);
      EXPECT_EQ(m.peek<u32>(r + 1680), kWork + 2384);
      for (u32 i = 12; i < 60; i += 4) EXPECT_EQ(m.peek<u32>(r + 1672 + i), 0u);
    }
    if (s.ms_free) {
      for (u32 i = 0; i < 48; i += 4) EXPECT_EQ(m.peek<u32>(r + 1756 + i), 0u);
    }

    // One request's header words are consumed; the countdown is the request's minimum.
    EXPECT_EQ(req->list_count, 0);
    EXPECT_EQ(req->min_frames, 0);
    EXPECT_EQ(req->overwrite, 0);
    EXPECT_EQ(req->countdown, 60);
  }
}

TEST_F(SaveRequests, NamesAndTextsStayInsideTheirFields) {
  const std::string long_title(300, 'T'), long_detail(1500, 'D');
  m.poke_str(kTexts, long_title);
  m.poke_str(kTexts + 0x1000, long_detail);
  SaveReq_SetTexts(g(), req, kTexts, kTexts + 0x1000);
  SaveReq_SetData(g(), req, 16, kSaveRequestData);
  SysDlg_SaveRequest(g(), req, 13, 0, str(0, std::string(40, 'S')), str(1, std::string(40, 'F')));
  const u32 p = param().addr();
  EXPECT_EQ(text(p + 76), std::string(19, 'S'));
  EXPECT_EQ(field(96), 0u);  // the word behind the save name
  EXPECT_EQ(text(p + 100), std::string(15, 'F'));
  EXPECT_EQ(field(116), kSaveRequestData);  // the word behind the file name
  EXPECT_EQ(text(p + 256), std::string(127, 'T'));
  EXPECT_EQ(text(p + 384), std::string(1023, 'D'));
  EXPECT_EQ(m.peek<u8>(p + 1408), 5);  // behind the detail
  EXPECT_EQ(m.peek<u8>(p + 1409), 15);

  // Without texts the fields stay empty and the flag byte is 9; the countdown defaults to 45.
  SaveReq_SetTexts(g(), req, 0, 0);
  SysDlg_SaveRequest(g(), req, 13, 0, str(0, "A"), Ptr<const char>{});
  EXPECT_EQ(text(p + 256), "");
  EXPECT_EQ(text(p + 384), "");
  EXPECT_EQ(m.peek<u8>(p + 1409), 9);
  EXPECT_EQ(text(p + 100), "DAT");
  EXPECT_EQ(req->countdown, 45);
}

TEST_F(SaveRequests, SystemLanguageAndButtonAssignment) {
  struct Case {
    s32 system, language, button;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{5, 5, 1}, Case{9, 9, 1}, Case{6, 1, 1}, Case{7, 1, 1},
                        Case{8, 1, 1}, Case{10, 1, 1}, Case{-1, 1, 1}}) {
    SCOPED_TRACE(c.system);
    system_language = c.system;
    EXPECT_EQ(SysDlg_GetSystemLanguage(g(), 0), c.language);
    SysDlg_SaveRequest(g(), req, 13, 0, str(0, "A"), Ptr<const char>{});
    EXPECT_EQ(param()->base.language, c.language);
    EXPECT_EQ(param()->base.button_swap, c.button);
  }
}

// ---- the name list and the header -----------------------------------------------------------

TEST_F(SaveRequests, NameListHoldsAtMost32NamesEachInItsTwentyBytes) {
  const u32 names = kWork + 2408;
  SaveReq_SetListCount(g(), req, 40);
  EXPECT_EQ(req->list_count, 32);
  SaveReq_SetListCount(g(), req, 3);
  for (u32 i = 0; i < 660; ++i) m.poke<u8>(names + i, 0xA5);
  SysDlg_SaveBuildNameList(g(), req, str(0, "SAVE%02d"));
  EXPECT_EQ(field(96), names);
  EXPECT_EQ(text(names), "SAVE00");
  EXPECT_EQ(text(names + 20), "SAVE01");
  EXPECT_EQ(text(names + 40), "SAVE02");
  u32 rest = 0;
  for (u32 i = 60; i < 660; ++i) rest += m.peek<u8>(names + i);
  EXPECT_EQ(rest, 0u);

  // A count written past the setter and a format longer than a name: 32 names, each cut to
  // 19 characters, and the 33rd left empty to end the list.
  m.poke<u32>(kWork + 3068, 0x5A5A5A5A);  // just past the work buffer
  req->list_count = 100;
  SysDlg_SaveBuildNameList(g(), req, str(0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ%d"));
  EXPECT_EQ(text(names), "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(text(names + 20 * 31), "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(text(names + 20 * 32), "");
  EXPECT_EQ(m.peek<u32>(kWork + 3068), 0x5A5A5A5Au);

  // The LIST mode's capacity is held to the 32 entries as well.
  m.fake(os::sceUtilitySavedataInitStart);
  m.fake(os::sceKernelPowerLock);
  for (auto [count, capacity] : {std::pair{100, 32}, {-4, 0}, {7, 7}}) {
    req->list_count = count;
    SysDlg_SaveList(g(), req, 0, str(0, "*"));
    EXPECT_EQ(req->id_list_info.capacity, capacity) << count;
  }
}

TEST_F(SaveRequests, SettersAndGetters) {
  const u32 r = g_SaveReq.addr;
  EXPECT_EQ(req->id_list_entries, kWork);
  EXPECT_EQ(req->file_list_entry, kWork + 2304);
  EXPECT_EQ(req->size_entries, kWork + 2384);
  EXPECT_EQ(req->name_list, kWork + 2408);
  EXPECT_EQ(SaveReq_GetWorkBuffer(g(), req), kWork);
  EXPECT_EQ(SaveReq_GetListEntry(g(), req, 3).addr(), kWork + 3 * 72);
  EXPECT_EQ(SaveReq_GetSaveName(g(), req).addr(), r + 156);
  EXPECT_EQ(SaveReq_GetDetail(g(), req).addr(), r + 464);
  m.poke<s32>(r + 1620, 6);
  m.poke<s32>(r + 1708, 1500);
  m.poke<s32>(r + 1764, 2048);
  m.poke<s32>(r + 1780, 96);
  EXPECT_EQ(SaveReq_GetListResult(g(), req), 6);
  EXPECT_EQ(SaveReq_GetWord1708(g(), req), 1500);
  EXPECT_EQ(SaveReq_GetWord1764(g(), req), 2048);
  EXPECT_EQ(SaveReq_GetWord1780(g(), req), 96);

  // File slots 0 to 4; any other slot changes nothing.
  EXPECT_EQ(SaveReq_FirstFreeFile(g(), req), 0);
  for (s32 slot : {-1, 5, 20}) SaveReq_SetFile(g(), req, slot, 9, 9);
  for (u32 i = 0; i < 80; i += 4) EXPECT_EQ(m.peek<u32>(r + i), 0u) << i;
  SaveReq_SetFile(g(), req, 4, 0, 0x09100000);
  EXPECT_EQ(req->file_buf[4], 0x09100000u);
  EXPECT_EQ(SaveReq_FirstFreeFile(g(), req), 1);
  SaveReq_SetFile(g(), req, 4, 0, 0);
  SaveReq_SetFile(g(), req, 0, 12, 0);
  EXPECT_EQ(SaveReq_FirstFreeFile(g(), req), 1);

  // The work buffer's one size entry: a negative size is sign-extended, the name kept to 16
  // bytes; another index writes nothing.
  for (u32 i = 2384; i < 3068; ++i) m.poke<u8>(kWork + i, 0xA5);
  SaveReq_SetListEntry(g(), req, 0, -5, str(0, "A_NAME_LONGER_THAN_SIXTEEN"));
  EXPECT_EQ(m.peek<u64>(kWork + 2384), static_cast<u64>(-5));
  EXPECT_EQ(text(kWork + 2392), "A_NAME_LONGER_T");
  EXPECT_EQ(m.peek<u8>(kWork + 2408), 0xA5);
  SaveReq_SetListEntry(g(), req, 0, 70000, str(0, "DATA"));
  EXPECT_EQ(m.peek<u64>(kWork + 2384), 70000u);
  EXPECT_EQ(text(kWork + 2392), "DATA");
  EXPECT_EQ(m.peek<u8>(kWork + 2397), 0);  // cleared behind the name
  SaveReq_SetListEntry(g(), req, 1, 5, str(0, "OTHER"));
  for (u32 i = 2408; i < 3068; ++i) ASSERT_EQ(m.peek<u8>(kWork + i), 0xA5) << i;

  // The byte sum.
  m.poke_bytes(kSaveRequestData, "\xC8\x64\x01\xFF", 4);
  EXPECT_EQ(SaveReq_SumSizes(g(), 0, Ptr<const u8>(kSaveRequestData), 4), 200u + 100u + 1u + 255u);
  EXPECT_EQ(SaveReq_SumSizes(g(), 0, Ptr<const u8>(kSaveRequestData), 0), 0u);
  EXPECT_EQ(SaveReq_SumSizes(g(), 0, Ptr<const u8>(kSaveRequestData), -3), 0u);
}

// ---- searches over the list result ----------------------------------------------------------

TEST_F(SaveRequests, FreeSaveNameIsTheFirstNumberNoEntryHas) {
  auto entry_name = [&](u32 i, const std::string& name) { m.poke_str(kWork + 72 * i + 52, name); };
  entry_name(0, "save01");
  entry_name(1, "SAVE00");
  req->id_list_info.found = 2;
  const Ptr<const char> format = str(0, "SAVE%02d");
  struct Case {
    s32 list_count, free;
  };
  for (const Case& c : {Case{3, 2}, Case{5, 2}, Case{2, -1}, Case{0, -1}, Case{-1, -1}}) {
    req->list_count = c.list_count;
    EXPECT_EQ(SaveReq_FindFreeSaveName(g(), req, format), c.free) << c.list_count;
  }
  // No entries: the first number is free.
  req->id_list_info.found = 0;
  req->list_count = 3;
  EXPECT_EQ(SaveReq_FindFreeSaveName(g(), req, format), 0);

  // A found count above the 32 entries: only those are read (a name behind them is not one).
  for (u32 i = 0; i < 32; ++i) entry_name(i, "SAVE" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  entry_name(32, "SAVE32");
  req->id_list_info.found = 40;
  req->list_count = 33;
  EXPECT_EQ(SaveReq_FindFreeSaveName(g(), req, format), 32);
  // A formatted name is kept to its 32 bytes on the stack: the caller's stack stays whole.
  const u32 sp = m.ctx.r[R_SP];
  for (u32 i = 0; i < 64; i += 4) m.poke<u32>(sp + i, 0xC0FFEE00 + i);
  req->list_count = 1;
  EXPECT_EQ(SaveReq_FindFreeSaveName(g(), req, str(1, std::string(60, 'N') + "%d")), 0);
  for (u32 i = 0; i < 64; i += 4) EXPECT_EQ(m.peek<u32>(sp + i), 0xC0FFEE00 + i);
}

TEST_F(SaveRequests, NewestEntryByFileTime) {
  // File times from the modification record's second, so the test chooses them.
  auto& reads = m.fake(os::sceRtcGetWin32FileTime, [](Game, u32 datetime, Ptr<u64> t) -> s32 {
    *t = u64{load<u16>(datetime + 10)} << 32;
    return 0;
  });
  auto entry_second = [&](u32 i, u16 second) { m.poke<u16>(kWork + 72 * i + 36 + 10, second); };
  req->id_list_info.found = 0;
  EXPECT_EQ(SysDlg_SaveGetFileTime(g(), req), -1);
  EXPECT_EQ(reads.count(), 0u);

  for (u32 i = 0; i < 33; ++i) entry_second(i, 1);
  entry_second(2, 9);
  entry_second(4, 9);  // equal to the best: the first wins
  req->id_list_info.found = 5;
  EXPECT_EQ(SysDlg_SaveGetFileTime(g(), req), 2);
  EXPECT_EQ(std::get<0>(reads.calls.back()), kWork + 4 * 72 + 36);

  entry_second(32, 50);  // behind the 32 entries
  req->id_list_info.found = 40;
  reads.calls.clear();
  EXPECT_EQ(SysDlg_SaveGetFileTime(g(), req), 2);
  EXPECT_EQ(reads.count(), 32u);

  // All times 0: no entry is newer than the start.
  for (u32 i = 0; i < 5; ++i) entry_second(i, 0);
  req->id_list_info.found = 5;
  EXPECT_EQ(SysDlg_SaveGetFileTime(g(), req), -1);
}

// ---- the result -----------------------------------------------------------------------------

TEST_F(SaveRequests, ResultWaitsForIdleAndCountdownAndMapsAnAbort) {
  struct Case {
    s32 state, countdown, result, abort, expect;
  };
  const Case cases[] = {
      {0, 0, 0, 0, -1},
      {1, 0, 0, 0, -1},
      {2, 1, 0, 0, -1},
      {2, 0, 0, 0, 0},
      {2, -3, 1, 0, 1},
      {2, 0, 2, 0, 0},
      {2, 0, 2, 1, -2},
      {2, 0, 2, 5, 2},
      {2, 0, 2, -1, 2},
      {2, 0, 3, 1, 3},
      {2, 0, static_cast<s32>(0x80110701), 0, static_cast<s32>(0x80110701)},
  };
  for (const Case& c : cases) {
    req->state = c.state;
    req->countdown = c.countdown;
    param()->base.result = c.result;
    param()->abort_status = c.abort;
    EXPECT_EQ(SysDlg_SaveGetResult(g(), req), c.expect)
        << c.state << " " << c.countdown << " " << c.result << " " << c.abort;
    EXPECT_EQ(SysDlg_SaveGetResult(g(), req), c.expect);
  }
}

// ---- through the runtime's utility ----------------------------------------------------------

class SaveThroughUtility : public SaveRequests {
 protected:
  void SetUp() override {
    SaveRequests::SetUp();
    env = std::make_unique<ScopedEnv>("KESTRIN_MEMSTICK", (dir / "ms").c_str());
    hle_set_trace(0);
    utility_reset();
    m.real(os::sceUtilitySavedataInitStart);
    m.real(os::sceUtilitySavedataGetStatus);
    m.real(os::sceUtilitySavedataShutdownStart);
    m.real(os::sceRtcGetWin32FileTime);
    // The update goes on to the utility; its calls are counted.
    const HleHandler update = m.real_handler(os::sceUtilitySavedataUpdate);
    updates = &m.fake(os::sceUtilitySavedataUpdate, [this, update](Game game, s32) -> s32 {
      update(game.ctx, m.ram);
      return static_cast<s32>(game.ctx->r[R_V0]);
    });
    locks = &m.fake(os::sceKernelPowerLock);
    unlocks = &m.fake(os::sceKernelPowerUnlock);
  }
  void TearDown() override {
    utility_reset();
    hle_trace_reset();
  }

  // Polls once a frame until a result shows; the polls it took. `states` gets the state each
  // poll left.
  u32 run(std::vector<s32>* states = nullptr) {
    for (u32 poll = 1; poll <= 200; ++poll) {
      VLM_Savedata_PollAndFrameCountdown(g(), req);
      if (states) states->push_back(req->state);
      if (SysDlg_SaveGetResult(g(), req) != -1) return poll;
    }
    ADD_FAILURE() << "no result after 200 polls";
    return 0;
  }

  TempDir dir;
  std::unique_ptr<ScopedEnv> env;
  FakeCalls<s32>* updates = nullptr;
  FakeCalls<s32>* locks = nullptr;
  FakeCalls<s32>* unlocks = nullptr;
};

TEST_F(SaveThroughUtility, WriteListReadDelete) {
  const std::string data = "velmora progress block";
  m.poke_str(kSaveRequestData, data);
  m.poke_str(kTexts, "Campaign");
  m.poke_bytes(kSaveRequestData + 0x100, "\x89PNG-icon", 9);
  SaveReq_SetData(g(), req, static_cast<u32>(data.size()), kSaveRequestData);
  SaveReq_SetTexts(g(), req, kTexts, 0);
  SaveReq_SetFile(g(), req, 0, 9, kSaveRequestData + 0x100);

  // Written: the result shows on the 45th poll, after the utility has walked its states.
  ASSERT_EQ(SysDlg_SaveMakeDataSecure(g(), req, 0, str(0, "SAVE00"), str(1, "DATA.BIN")), 0);
  std::vector<s32> states;
  EXPECT_EQ(run(&states), 45u);
  EXPECT_EQ(std::vector<s32>(states.begin(), states.begin() + 6), (std::vector<s32>{0, 1, 1, 0, 2, 2}));
  EXPECT_EQ(updates->count(), 1u);
  EXPECT_EQ(SysDlg_SaveGetResult(g(), req), 0);
  EXPECT_EQ(SysDlg_SaveGetResult(g(), req), 0);
  const std::filesystem::path folder = std::filesystem::path(dir.path()) / "ms/PSP/SAVEDATA" / (k_gameName + "SAVE00");
  EXPECT_TRUE(std::filesystem::exists(folder / "DATA.BIN"));
  EXPECT_TRUE(std::filesystem::exists(folder / "ICON0.PNG"));
  EXPECT_EQ(locks->count(), 1u);
  EXPECT_EQ(unlocks->count(), 1u);

  // Listed, with a minimum of 60 frames: one entry, and 1 is the first free number.
  SaveReq_SetListCount(g(), req, 5);
  SaveReq_SetWord72(g(), req, 60);
  ASSERT_EQ(SysDlg_SaveList(g(), req, 0, str(0, "SAVE*")), 0);
  EXPECT_EQ(run(), 60u);
  EXPECT_EQ(SysDlg_SaveGetResult(g(), req), 0);
  EXPECT_EQ(SaveReq_GetListResult(g(), req), 1);
  EXPECT_EQ(text(SaveReq_GetListEntry(g(), req, 0).addr() + 52), "SAVE00");
  EXPECT_EQ(SysDlg_SaveGetFileTime(g(), req), 0);
  SaveReq_SetListCount(g(), req, 3);
  EXPECT_EQ(SaveReq_FindFreeSaveName(g(), req, str(2, "save%02d")), 1);

  // Read back through a list mode (no power lock): the save found from the name list.
  for (u32 i = 0; i < 64; ++i) m.poke<u8>(kSaveRequestData + i, 0);
  SaveReq_SetData(g(), req, 64, kSaveRequestData);
  SaveReq_SetListCount(g(), req, 2);
  ASSERT_EQ(SysDlg_SaveListLoad(g(), req, 0, str(0, ""), str(2, "SAVE%02d"), str(1, "DATA.BIN")), 0);
  EXPECT_EQ(run(), 45u);
  EXPECT_EQ(SysDlg_SaveGetResult(g(), req), 0);
  EXPECT_EQ(text(kSaveRequestData), data);

  // Deleted; reading it again fails with the utility's error code.
  ASSERT_EQ(SysDlg_SaveDeleteData(g(), req, 0, str(0, "SAVE00")), 0);
  run();
  EXPECT_EQ(SysDlg_SaveGetResult(g(), req), 0);
  EXPECT_FALSE(std::filesystem::exists(folder));
  ASSERT_EQ(SysDlg_SaveReadDataSecure(g(), req, 0, str(0, "SAVE00"), str(1, "DATA.BIN")), 0);
  run();
  EXPECT_EQ(SysDlg_SaveGetResult(g(), req), static_cast<s32>(0x80110326));  // no such data

  // Every request sent the unlock when it finished; the list-load took no lock.
  EXPECT_EQ(unlocks->count(), 5u);
  EXPECT_EQ(locks->count(), 4u);
}

TEST_F(SaveThroughUtility, ASecondStartWhileOneIsOpenIsRefused) {
  ASSERT_EQ(SysDlg_SaveSizes(g(), req, 0), 0);
  EXPECT_EQ(SysDlg_SaveSizes(g(), req, 0), static_cast<s32>(0x80110001));
}

}  // namespace
