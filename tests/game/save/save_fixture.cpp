/*
 * Builds the save tests' machine in two layers. The lower one fakes drawing, input, sound and
 * navigation calls and records what they were given for the tests to read. The upper one keeps
 * those fakes but runs the runtime's real save-data handlers over a temporary memory stick. Its
 * frame loop polls the utility, updates and draws, and picks the next input from the message the
 * frame before had drawn. Strings and frame blocks come from addresses that only move up, so what
 * a test was handed is not reused later in that test.
 */
#include "tests/game/save/save_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "game/engine/input/input.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/respack/respack.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/menu/message/message_window.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/window/window_draw.h"
#include "game/mission/mission.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/sound/manager/stream_control.h"
#include "runtime/core/hle_log.h"
#include "runtime/media/utility_dialogs.h"

// Derived fixtures call this first and then set their own fakes, since a later fake of the same
// function replaces the one made here.
void SaveTest::SetUp() {
  GfxTest::SetUp();
  GeList_InitGlobals(g());
  u32 at = kSaveSlotMemory;
  // The slots' buffers lie end to end: each setup returns the address where the next one starts.
  for (s32 slot = 0; slot < kGeSlots; ++slot) at = GeList_SetupSlotBuffers(g(), slot, at, kGeSlotBytes[slot]);
  *g_gfxBufferIndex = 0;
  for (s32 slot = 0; slot < kGeSlots; ++slot) GeList_CopyFrameContext(g(), slot);
  *g_gfxCtxSlot = 0;
  // Hands out blocks from a rising address, rounded up to 16 bytes, so a request for 20 takes 32.
  // Nothing is given back.
  m.fake(FrameMem_Alloc, [this](Game, s32 size, s32) -> u32 {
    const u32 block = heap_;
    heap_ += (static_cast<u32>(size) + 15) & ~15u;
    return block;
  });
  m.fake(Gfx_ApplyMaterial);
  m.fake(Gfx_BindTexture, [this](Game, GfxStateP, s32 id, s32) { textures.push_back(id); });
  m.fake(Gfx_BeginObject);
  m.fake(Gfx_EndObject);
  // The string for a label is made on first use and then kept, so one label has the same address
  // throughout a test.
  m.fake(MMES_String, [this](Game, s32 label) -> u32 {
    auto it = labels_.find(label);
    if (it == labels_.end()) it = labels_.emplace(label, str("L" + std::to_string(label)).addr()).first;
    return it->second;
  });
  m.fake(Menu_ShowMesString, [this](Game, Ptr<const char> file, s32 number, s32 mode) {
    EXPECT_EQ(std::string(file.host()), "savemes.mes");
    EXPECT_EQ(mode, 1);
    shown.push_back(number);
  });
  // The flags are read at the time of the call, so a test can change them between frames without
  // setting the fake again.
  m.fake(Input_IsConfirmPressed, [this](Game, s32) -> s32 { return confirm ? 1 : 0; });
  m.fake(Input_IsBackPressed, [this](Game, s32) -> s32 { return back ? 1 : 0; });
  m.fake(Text_DrawString, [this](Game, u32, u8 font, Ptr<const char> t, s8, s16 x, s16 y, u8, u8, u32 colour) {
    texts.push_back({t.host(), font, x, y, colour});
  });
  // A fixed 5 units a character makes text positions easy to work out: L722 measures 20.
  m.fake(Text_MeasureWidth,
         [](Game, u32, u8, Ptr<const char> t) -> s16 { return static_cast<s16>(5 * std::string(t.host()).size()); });
  m.fake(Text_SpriteDraw, [this](Game, ResPackViewP, s32 entry, s16, s16, s32, f32, u8) { sprites.push_back(entry); });
  m.fake(Text_SpriteDrawDefault, [this](Game, ResPackViewP, s32 entry, s32) { sprites.push_back(entry); });
  // Only part 0 of entries 0 to 7 exists. Other requests answer 0, which lets a test check what
  // happens with an entry the pack lacks.
  m.fake(ResPack_GetRecord, [](Game, ResPackViewP, s32 entry, s32 part) -> u32 {
    return part == 0 && entry >= 0 && entry < 8 ? kSaveParts + 68 * static_cast<u32>(entry) : 0;
  });
  for (u32 e = 0; e < 8; ++e) {
    // Each entry gets its own corner, so a text's position shows which record placed it: entry 3
    // is at (103, 43).
    m.poke<f32>(kSaveParts + 68 * e, 100.0f + static_cast<f32>(e));
    m.poke<f32>(kSaveParts + 68 * e + 4, 40.0f + static_cast<f32>(e));
  }
  m.fake(Res_GetByName);
  m.fake(Res_GetById, [](Game, s32 id) -> u32 { return static_cast<u32>(id) + 1000; });
  m.fake(Snd_PlayMenuSe, [this](Game, SndManagerP, SndBank<s32>, SndEntry<s32> e) -> s32 {
    menu_sounds.push_back(static_cast<u32>(static_cast<s32>(e)));
    return 0;
  });
  m.fake(Sfx_Trigger, [this](Game, SndManagerP, u32 id, Ptr<const Vec4>, u32, u32) -> s32 {
    sfx.push_back(id);
    return 0;
  });
  // The three volume calls share one counter. It tells how many were made, not which.
  m.fake(Snd_ApplyMusicVolume, [this](Game, SndStreamCtlP) -> s32 { return ++volume_calls, 0; });
  m.fake(Snd_ApplyVolumeSetting1, [this](Game, SndManagerP) { ++volume_calls; });
  m.fake(Snd_ApplyVolumeSetting2, [this](Game, SndManagerP) { ++volume_calls; });
  m.fake(Nav_Request, [this](Game, u32, s8 screen, NavRequestP) -> s32 { return nav_requests.push_back(screen), 1; });
  m.fake(Mes_SetStateWord8, [this](Game, s32 kind) { mes_state.push_back(kind); });
}

Ptr<const char> SaveTest::str(const std::string& s) {
  const u32 at = strings_;
  m.poke_str(at, s);
  // Steps to the next multiple of 16 that leaves room for the ending zero: 15 characters take 16
  // bytes, and 16 take 32.
  strings_ += (static_cast<u32>(s.size()) + 16) & ~15u;
  return Ptr<const char>(at);
}

void MemstickSaveTest::SetUp() {
  SaveTest::SetUp();
  env = std::make_unique<ScopedEnv>("KESTRIN_MEMSTICK", (dir / "ms").c_str());
  hle_set_trace(0);
  utility_reset();
  m.poke_str(k_SaveDefaultName.addr(), "DAT");
  m.poke_str(k_SaveSizesFileName.addr(), "SZ");
  // Exactly nine bytes and no terminator. saved_file() builds its directory from the same name, so
  // the two have to change together.
  m.poke_bytes(k_SaveGameName.addr, "KSTN01234", 9);
  m.poke_bytes(k_SaveParamTitle.addr, "VELMORA SAVE", 12);
  for (u32 i = 0; i < 16; ++i) m.poke<u8>(k_SaveDataKey.addr + i, static_cast<u8>(0x30 + 7 * i));
  // Id 8 is the system language and 1 is English. Other ids answer success and leave the value
  // untouched.
  m.fake(os::sceUtilityGetSystemParamInt, [](Game, u32 id, Ptr<s32> v) -> s32 {
    if (id == 8) *v = 1;
    return 0;
  });
  m.real(os::sceUtilitySavedataInitStart);
  m.real(os::sceUtilitySavedataGetStatus);
  m.real(os::sceUtilitySavedataShutdownStart);
  m.real(os::sceRtcGetWin32FileTime);
  // The real handler is fetched before the fake takes its place, so that the fake can still call
  // it.
  const HleHandler update = m.real_handler(os::sceUtilitySavedataUpdate);
  m.fake(os::sceUtilitySavedataUpdate, [this, update](Game game, s32) -> s32 {
    // The handler leaves its answer in register v0. That is read only after the hook has run, so a
    // hook must not disturb the register.
    update(game.ctx, m.ram);
    if (after_update) after_update();
    return static_cast<s32>(game.ctx->r[R_V0]);
  });
  m.fake(os::sceKernelPowerLock);
  m.fake(os::sceKernelPowerUnlock);
  m.fake(CDI_HeapOp, [](Game, CdiRegistryP, s32, u32) -> u32 { return kLevelTop; });
}

void MemstickSaveTest::TearDown() {
  // Drops a request that a test stopped halfway, so the next test starts with an idle utility.
  utility_reset();
  hle_trace_reset();
}

void MemstickSaveTest::make_image(u8 id, u64 tick, u8 seed) {
  // The fill covers the whole image, so it has to come before the named fields are set.
  for (u32 i = 0; i < kSaveImageBytes; ++i) m.poke<u8>(kWriteImage + i, static_cast<u8>(i * 13 + seed));
  const SaveImageP img(kWriteImage);
  for (u32 i = 0; i < 6; ++i) img->console_address[i] = static_cast<u8>(id + i);
  img->_10[0] = img->_10[1] = 0;
  img->creation_tick = tick;
  img->current_slot = 0;
  img->format_marker = kSaveFormatMarker;
  // Stamping comes last because the checksum covers the fields above; a change after it would make
  // the image count as corrupt.
  save_hdr<SaveHdrOp::TotalSize, kSaveHdrSystem>(g(), kWriteImage);
}

void MemstickSaveTest::write_save(const std::string& name, u32 image, u32 bytes, const std::string& file) {
  // A request a flow left running ends first.
  for (s32 i = 0; i < 200 && SysDlg_SaveGetResult(g(), g_SaveReq.ptr()) == -1; ++i)
    VLM_Savedata_PollAndFrameCountdown(g(), g_SaveReq.ptr());
  // The request record is shared with the flow under test, so its work buffer is put back once the
  // save is written.
  const u32 saved_work = SaveReq_GetWorkBuffer(g(), g_SaveReq.ptr());
  SaveReq_SetWorkBuffer(g(), g_SaveReq.ptr(), kWriteWork);
  SaveReq_SetData(g(), g_SaveReq.ptr(), bytes, image);
  ASSERT_EQ(SysDlg_SaveMakeDataSecure(g(), g_SaveReq.ptr(), 0, str(name), str(file)), 0);
  // -1 means the request is still running. Each poll moves it on, and the limit turns a stuck
  // request into a failed check instead of a hang.
  for (s32 i = 0; i < 200 && SysDlg_SaveGetResult(g(), g_SaveReq.ptr()) == -1; ++i)
    VLM_Savedata_PollAndFrameCountdown(g(), g_SaveReq.ptr());
  ASSERT_EQ(SysDlg_SaveGetResult(g(), g_SaveReq.ptr()), 0);
  SaveReq_SetWorkBuffer(g(), g_SaveReq.ptr(), saved_work);
}

std::string MemstickSaveTest::saved_file(const std::string& name, const std::string& file) const {
  const std::filesystem::path p =
      std::filesystem::path(dir.path()) / "ms" / "PSP" / "SAVEDATA" / ("KSTN01234" + name) / file;
  if (!std::filesystem::exists(p)) return {};
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::vector<s32> MemstickSaveTest::run(const std::function<void(u8)>& send, std::deque<Answer> answers,
                                       const std::function<bool()>& done, s32 limit) {
  std::vector<s32> seen;
  s32 last = 0;
  // done is tested before each frame, so a condition that already holds runs no frame at all.
  for (s32 frame = 0; frame < limit && !done(); ++frame) {
    VLM_Savedata_PollAndFrameCountdown(g(), g_SaveReq.ptr());
    // Cleared every frame so that a press lasts for one update. With an answer for 5542, the frame
    // that draws 5542 sets last, the next update sees the press, and the one after sees none.
    confirm = back = false;
    if (!answers.empty() && answers.front().message == last) {
      confirm = answers.front().confirm, back = answers.front().back;
      answers.pop_front();
    }
    send(MSG_UPDATE);
    // Cleared between update and draw so that only messages from the draw count as seen.
    shown.clear();
    send(MSG_DRAW25);
    last = shown.empty() ? 0 : shown.back();
    // Frames without a message are not recorded, so 5518, nothing, then 5518 again still counts
    // once.
    if (last != 0 && (seen.empty() || seen.back() != last)) seen.push_back(last);
  }
  EXPECT_TRUE(done()) << "the flow did not end";
  // An answer left over means its message never came up when it was due, so the flow took another
  // path than the test describes.
  EXPECT_TRUE(answers.empty()) << "unused answer for " << answers.front().message;
  return seen;
}
