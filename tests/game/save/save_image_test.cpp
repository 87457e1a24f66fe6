// The save image and the save-header functions: the checksum and marker, the play time, the
// texts placed at a pack's part records, the icon files found by name, and the file sets of
// every copy.
#include <string>
#include <vector>

#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/libc/libc.h"
#include "tests/game/save/save_fixture.h"

namespace {

constexpr u32 kImage = 0x09200000;
constexpr u32 kOut = 0x09210000;

class SaveImageTest : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    for (u32 i = 0; i < kSaveImageBytes; i += 4) m.poke<u32>(kImage + i, 0);
  }
  template <SaveHdrOp Op, typename... A>
  auto hdr(A... a) {
    return save_hdr<Op, kSaveHdrSystem>(g(), a...);
  }
  SaveImageP image() const { return SaveImageP(kImage); }
};

TEST_F(SaveImageTest, StampingAndChecking) {
  // The zero image: the marker is 0.
  EXPECT_EQ(hdr<SaveHdrOp::Checksum>(kImage), 0);
  hdr<SaveHdrOp::TotalSize>(kImage);
  EXPECT_EQ(image()->checksum, 0u);
  EXPECT_EQ(hdr<SaveHdrOp::Checksum>(kImage), 0);

  // Stamped with the marker 6 and a name, the sum is the bytes' and the check passes.
  image()->format_marker = 6;
  m.poke_str(kImage + 20, "ACE");
  image()->checksum = 0xDEADBEEF;
  hdr<SaveHdrOp::TotalSize>(kImage);
  EXPECT_EQ(image()->checksum, 6u + 'A' + 'C' + 'E');
  EXPECT_EQ(hdr<SaveHdrOp::Checksum>(kImage), 1);

  // Any change of the sum fails; one that keeps it passes; another marker fails.
  image()->play_frames = 1;
  EXPECT_EQ(hdr<SaveHdrOp::Checksum>(kImage), 0);
  image()->long_name[0] = 'A' - 1;
  EXPECT_EQ(hdr<SaveHdrOp::Checksum>(kImage), 1);
  image()->format_marker = 7;
  image()->play_frames = 0;
  EXPECT_EQ(hdr<SaveHdrOp::Checksum>(kImage), 0);
}

TEST_F(SaveImageTest, TheSumAddsBytesUnsigned) {
  for (u32 i = 4; i < kSaveImageBytes; ++i) m.poke<u8>(kImage + i, 0xFF);
  image()->format_marker = 6;
  hdr<SaveHdrOp::TotalSize>(kImage);
  EXPECT_EQ(image()->checksum, 6627u * 0xFF + 6);
  EXPECT_EQ(hdr<SaveHdrOp::Checksum>(kImage), 1);
}

TEST_F(SaveImageTest, PlayTime) {
  struct Case {
    u32 frames;
    const char* text;
  };
  const Case cases[] = {
      {0, "   0:00:00"},           {107999, "   0:59:59"},
      {108000, "   1:00:00"},      {108000u * 10000 + 1800 * 3 + 30 * 7, "   0:03:07"},  // hours wrap at 10,000
      {0xFFFFFFFFu, "9768:12:56"},
  };
  for (const Case& c : cases) {
    hdr<SaveHdrOp::FormatPlayTime>(Ptr<char>(kOut), c.frames);
    EXPECT_EQ(m.peek_str(kOut), c.text) << c.frames;
  }
}

TEST_F(SaveImageTest, GetTextAppendsTheSuffixAndAnswersTheEnd) {
  const Ptr<char> end = hdr<SaveHdrOp::GetText>(720, Ptr<char>(kOut), str(" / 3"));
  EXPECT_EQ(m.peek_str(kOut), "L720 / 3");
  EXPECT_EQ(end.addr(), kOut + 8);
}

TEST_F(SaveImageTest, DrawTextTakesLabelsBelow1244AndPlacesAtThePart) {
  const Ptr<const char> own = str("OWN");
  m.poke<u32>(kOut, 1244);
  hdr<SaveHdrOp::DrawText>(0u, 3, 1243u, u8{1}, s16{5}, s16{-2}, u8{0}, u8{0}, 0xc8120800u);
  hdr<SaveHdrOp::DrawText>(0u, 3, own.addr(), u8{1}, s16{0}, s16{0}, u8{0}, u8{0}, 0xff7f7f7fu);
  // The first text names the string the label table holds; the second is a string's address.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], (DrawnSaveText{"L1243", 1, 108, 41, 0xc8120800u}));
  EXPECT_EQ(texts[1], (DrawnSaveText{"OWN", 1, 103, 43, 0xff7f7f7fu}));
  // An entry the pack lacks draws nothing.
  hdr<SaveHdrOp::DrawText>(0u, 9, 1243u, u8{1}, s16{0}, s16{0}, u8{0}, u8{0}, 0u);
  EXPECT_EQ(texts.size(), 2u);
}

TEST_F(SaveImageTest, IconFilesWaitForTheLoaderAndLeaveAMissingNameEmpty) {
  bool busy = true;
  m.fake(CDI_LoaderBusy, [&](Game, u32) -> u32 { return busy ? 1 : 0; });
  const u32 entries = 0x09220000;
  auto& finds = m.fake(CDI_FindByName, [&](Game, CdiRegistryP, Ptr<const char> name) -> CdiEntryP {
    const std::string n = name.host();
    if (n == "save_icon1") return CdiEntryP{};  // not registered
    const u32 e = entries + 24 * static_cast<u32>(n.size());
    m.poke<u32>(e + 16, 0x09300000 + static_cast<u32>(n.size()));
    m.poke<u32>(e + 20, 100 + static_cast<u32>(n.size()));
    return CdiEntryP(e);
  });
  auto& sets = m.fake(SaveReq_SetFile);
  for (s32 i = 0; i < kSaveSlots; ++i) (*g_SysSaveFileSizes)[i] = 7;

  EXPECT_EQ(hdr<SaveHdrOp::LoadIconFiles>(), 0);
  EXPECT_EQ(finds.count(), 0u);
  EXPECT_EQ(sets.count(), 0u);
  EXPECT_EQ((*g_SysSaveFileSizes)[0], 7u);

  busy = false;
  EXPECT_EQ(hdr<SaveHdrOp::LoadIconFiles>(), 1);
  ASSERT_EQ(sets.count(), 5u);
  const u32 icon0 = static_cast<u32>(std::string("save_icon0").size());
  EXPECT_EQ(sets[0], std::make_tuple(g_SaveReq.ptr(), 0, 100 + icon0, 0x09300000 + icon0));
  EXPECT_EQ(sets[1], std::make_tuple(g_SaveReq.ptr(), 1, 0u, 0u));
  EXPECT_EQ((*g_SysSaveFileSizes)[1], 0u);
  EXPECT_EQ((*g_SysSaveFileBuffers)[0], 0x09300000 + icon0);
  // Only this copy's set was filled.
  EXPECT_EQ((*g_GameSaveFileSizes)[0], 0u);
}

TEST_F(SaveImageTest, EachCopyAttachesItsOwnFileSet) {
  auto& sets = m.fake(SaveReq_SetFile);
  for (s32 i = 0; i < kSaveSlots; ++i) {
    (*g_ProfileFileSizes)[i] = 10 + static_cast<u32>(i);
    (*g_ProfileFileBuffers)[i] = 0x09400000 + static_cast<u32>(i);
  }
  save_hdr<SaveHdrOp::SetFiles, kSaveHdrProfile>(g());
  ASSERT_EQ(sets.count(), 5u);
  EXPECT_EQ(sets[4], std::make_tuple(g_SaveReq.ptr(), 4, 14u, 0x09400004u));
  save_hdr<SaveHdrOp::ClearFiles, kSaveHdrGame>(g());
  EXPECT_EQ(sets[9], std::make_tuple(g_SaveReq.ptr(), 4, 0u, 0u));
  EXPECT_EQ((*g_ProfileFileSizes)[4], 14u);  // the arrays keep their values
}

TEST_F(SaveImageTest, TheWorkAreaLiesAboveTheLevelTop) {
  m.fake(CDI_HeapOp, [](Game, CdiRegistryP, s32 mode, u32) -> u32 { return mode == 1 ? 0x09A00000u : 0u; });
  auto& work = m.fake(SaveReq_SetWorkBuffer);
  Save_InitWorkArea(g());
  ASSERT_EQ(work.count(), 1u);
  EXPECT_EQ(std::get<1>(work[0]), 0x09A40000u);
}

}  // namespace
