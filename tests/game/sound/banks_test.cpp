// The bank manager: registration (slots, entry addresses, sample data base, 3D flag, the
// one-time pitch conversion), the stack order of unloading, the look-ups and their range
// answers, and the copy buffer.
#include "game/sound/lib/play.h"
#include "tests/game/sound/library_fixture.h"

namespace {

// Builds bank resources in guest memory, registers them and checks what the bank manager then
// answers. The bank helper lays out a header with its entries, add registers it and answers the
// slot, and the library's look-ups find it again by slot or by number. Registration writes into
// the resource itself, so results are read both through the look-ups and straight from the
// entries. Slots are handed out and released as a stack, so the order of registrations and unloads
// decides the slot each test expects.
class Banks : public LibraryTest {};

TEST_F(Banks, RegistrationFillsTheSlotAndConvertsPitchesOnce) {
  const SndBankHeaderP a = bank(kBankTables, 70, 3, 192, 'p', '3');
  // Set before add, because registration converts the pitch in place.
  snd_bank_entry(a, 1)->base_pitch = 250;
  ASSERT_EQ(add(a, kBankData), 0);
  EXPECT_EQ(a->pitch_mark, 'P');
  // trunc(100 × 4096 / 100 + 0.5) and trunc(250 × 4096 / 100 + 0.5)
  EXPECT_EQ(snd_bank_entry(a, 0)->base_pitch, 4096);
  EXPECT_EQ(snd_bank_entry(a, 1)->base_pitch, 10240);
  for (u16 j = 0; j < 3; ++j) {
    // The header takes 16 bytes and an entry 80, so entry 2 is expected at kBankTables + 176.
    EXPECT_EQ(SndLib_BankMgrGetEntry(g(), SndBank<u16>(0), SndEntry<u16>(j)).addr(), kBankTables + 16 + 80u * j);
    EXPECT_EQ(snd_bank_entry(a, j)->data_base, kBankData);
  }
  // Entry 3 is one past the bank's last and slot 1 is still free; both answer a null pointer, not
  // an error code.
  EXPECT_FALSE(SndLib_BankMgrGetEntry(g(), SndBank<u16>(0), SndEntry<u16>(3)));
  EXPECT_FALSE(SndLib_BankMgrGetEntry(g(), SndBank<u16>(1), SndEntry<u16>(0)));
  EXPECT_EQ(SndLib_BankMgrEntryCount(g(), 0), 3);
  EXPECT_EQ(SndLib_BankMgrGetFlag(g(), 0), 1u);
  const SndBankSlotP rec(kSndScratch);
  ASSERT_EQ(SndLib_GetBankRecord(g(), 0, rec), 0);
  EXPECT_EQ(rec->number, 70);
  EXPECT_EQ(rec->data_base, kBankData);
  EXPECT_EQ(rec->table.addr(), kBankTables);
  // The same resource again: a second slot, nothing converted twice.
  ASSERT_EQ(add(a, kBankData + 0x1000), 1);
  // A second conversion would turn 10240 into 419430. The 'P' left by the first registration is
  // what marks the pitches as done.
  EXPECT_EQ(snd_bank_entry(a, 1)->base_pitch, 10240);
  // The entries belong to the resource, not to the slot, so this registration also moves the data
  // base of the entries found through slot 0.
  EXPECT_EQ(snd_bank_entry(a, 1)->data_base, kBankData + 0x1000);
  // A bank whose header claims 200 entries registers the 196 its row holds.
  const SndBankHeaderP big = bank(kBankTables + 0x10000, 90, 200, 64, 'P');
  ASSERT_EQ(add(big), 2);
  EXPECT_EQ(SndLib_BankMgrEntryCount(g(), 2), 196);
  EXPECT_EQ(SndLib_BankMgrGetEntry(g(), SndBank<u16>(2), SndEntry<u16>(195)).addr(), snd_bank_entry(big, 195).addr());
  EXPECT_FALSE(SndLib_BankMgrGetEntry(g(), SndBank<u16>(2), SndEntry<u16>(196)));
  EXPECT_EQ(snd_bank_entry(big, 196)->data_base, 0u);  // past the row: untouched
  EXPECT_EQ(SndLib_BankMgrGetEntry(g(), SndBank<u16>(3), SndEntry<u16>(0)).addr(), 0u);
}

TEST_F(Banks, SlotsAreAStackAndLookUpsAnswerTheirRanges) {
  const SndBankHeaderP a = bank(kBankTables, 70, 1, 64);
  const SndBankHeaderP b = bank(kBankTables + 0x1000, 71, 1, 64);
  const SndBankHeaderP c = bank(kBankTables + 0x2000, 72, 1, 64);
  const SndBankHeaderP d = bank(kBankTables + 0x3000, 71, 1, 64);
  EXPECT_EQ(add(a), 0);
  EXPECT_EQ(add(b), 1);
  EXPECT_EQ(add(c), 2);
  ASSERT_EQ(SndLib_UnloadLastBank(g()), 0);
  EXPECT_EQ(SndLib_BankMgrFind(g(), 72), kSndErrNoBankNumber);
  // The unload took bank 72 off the top, so its slot 2 is the next one given out.
  EXPECT_EQ(add(d), 2);
  EXPECT_EQ(SndLib_BankMgrFind(g(), 71), 1);  // the lower of two slots
  EXPECT_EQ(SndLib_BankMgrFind(g(), 70), 0);
  const Ptr<u16> state(kSndScratch);
  *state = 0x5555;
  // Slots run from 0 to 63. A refused query leaves the caller's variable alone, which the 0x5555
  // shows.
  EXPECT_EQ(SndLib_QueryBank(g(), 64, state), kSndErrSlotRange);
  EXPECT_EQ(*state, 0x5555);
  EXPECT_EQ(SndLib_QueryBank(g(), 1, Ptr<u16>{}), kSndErrStateAddress);
  // A free slot within the range is a valid question: the call succeeds and the state is 0.
  EXPECT_EQ(SndLib_QueryBank(g(), 5, state), 0);
  EXPECT_EQ(*state, 0);
  EXPECT_EQ(SndLib_QueryBank(g(), 2, state), 0);
  EXPECT_EQ(*state, kSndQueryBankUsed);
  const SndBankSlotP rec(kSndScratch + 0x100);
  EXPECT_EQ(SndLib_GetBankRecord(g(), 64, rec), kSndErrSlotRange);
  EXPECT_EQ(SndLib_GetBankRecord(g(), 0, SndBankSlotP{}), kSndErrRecordAddress);
  ASSERT_EQ(SndLib_GetBankRecord(g(), 5, rec), 0);
  EXPECT_EQ(rec->number, -1);
  EXPECT_EQ(SndLib_BankMgrCheckSlot(g(), 2), 0);
  // Unlike the query, this check gives a free slot the same error as a number past the table.
  EXPECT_EQ(SndLib_BankMgrCheckSlot(g(), 3), kSndErrBankSlot);
  EXPECT_EQ(SndLib_BankMgrCheckSlot(g(), 64), kSndErrBankSlot);
  // The unchecked look-ups answer 0 past the table and copy nothing.
  guest_fill(rec.addr(), 0xAB, 12, 12);
  // The result is 0 here as well, so only the untouched fill pattern tells that no record was
  // copied.
  EXPECT_EQ(SndLib_BankMgrGetRecord(g(), 64, rec), 0);
  EXPECT_EQ(m.peek<u32>(rec.addr()), 0xABABABABu);
  EXPECT_EQ(SndLib_BankMgrEntryCount(g(), 64), 0);
  EXPECT_EQ(SndLib_BankMgrGetFlag(g(), 200), 0u);
  // Unloading everything pops the three and stops.
  ASSERT_EQ(SndLib_BankMgrPopAll(g()), 0);
  EXPECT_EQ(SndLib_BankMgrCheckSlot(g(), 0), kSndErrBankSlot);
  EXPECT_EQ(SndLib_UnloadLastBank(g()), kSndErrNoBank);
  // The slot variable is required: without one the registration fails although the whole table is
  // free.
  EXPECT_EQ(SndLib_RegisterBank(g(), a, kBankData, Ptr<u16>{}), kSndFail);
}

TEST_F(Banks, AFullSlotTableRefusesAndChangesNothing) {
  const SndBankHeaderP a = bank(kBankTables, 70, 1, 64);
  // One resource may occupy many slots, so a single bank is enough to fill slots 0 to 63 in order.
  for (u16 s = 0; s < 64; ++s) ASSERT_EQ(add(a), s);
  const Ptr<u16> slot(kSndScratch);
  *slot = 0x4444;
  EXPECT_EQ(SndLib_RegisterBank(g(), bank(kBankTables + 0x1000, 99, 1, 64), kBankData, slot), kSndErrSlotsFull);
  EXPECT_EQ(*slot, 0x4444);
  EXPECT_EQ(SndLib_BankMgrFind(g(), 99), kSndErrNoBankNumber);
}

TEST_F(Banks, ResetStopsEveryLimitGroupAndUnloadsEveryBank) {
  add(bank(kBankTables, 70, 1, 64));
  // The last arguments, 4 and 9, are the bits that the reset has to set in key_off_mask: 0x10 |
  // 0x200 = 0x210.
  SndLib_LimitEnter(g(), 1, 0, 0, 4);
  SndLib_LimitEnter(g(), 1, 0, 3, 9);
  ASSERT_EQ(SndLib_Reset(g()), 0);
  EXPECT_EQ((*g_SndVoiceTable)->key_off_mask, (1u << 4) | (1u << 9));
  EXPECT_EQ(SndLib_BankMgrCheckSlot(g(), 0), kSndErrBankSlot);
}

class CopiedBanks : public LibraryTest {
 protected:
  // A copy buffer of 1000 bytes holds one bank of 600 bytes but not two.
  CopiedBanks() : LibraryTest(1000) {}
};

TEST_F(CopiedBanks, SampleDataIsCopiedIntoTheBufferAsAStack) {
  const u32 buffer = manager()->buffer;
  ASSERT_NE(buffer, 0u);
  EXPECT_EQ(buffer % 16, 0u);
  // Multiples of 7 run through all 256 byte values before they repeat, so a copy that is off by a
  // few bytes fails the comparison.
  for (u32 i = 0; i < 600; ++i) m.poke<u8>(kBankData + i, static_cast<u8>(i * 7));
  const SndBankHeaderP first = bank(kBankTables, 70, 1, 600);
  const SndBankHeaderP second = bank(kBankTables + 0x1000, 71, 1, 600);
  ASSERT_EQ(add(first), 0);
  EXPECT_EQ(manager()->used, 600);
  // The entries point at the copy, not at kBankData where the samples came from.
  EXPECT_EQ(snd_bank_entry(first, 0)->data_base, buffer);
  for (u32 i = 0; i < 600; i += 97) EXPECT_EQ(m.peek<u8>(buffer + i), static_cast<u8>(i * 7)) << i;
  const Ptr<u16> slot(kSndScratch);
  // 600 bytes are in use and 600 more would need 1200 of the 1000.
  EXPECT_EQ(SndLib_RegisterBank(g(), second, kBankData, slot), kSndErrCopyBufferFull);
  EXPECT_EQ(SndLib_BankMgrFind(g(), 71), kSndErrNoBankNumber);
  ASSERT_EQ(SndLib_UnloadLastBank(g()), 0);
  EXPECT_EQ(manager()->used, 0);
  // Unloading gave the 600 bytes back, so the bank refused above now fits and starts at the
  // beginning of the buffer.
  ASSERT_EQ(add(second), 0);
  EXPECT_EQ(snd_bank_entry(second, 0)->data_base, buffer);
  // The manager goes while bank 71 is still registered, and its pointer is null afterwards.
  ASSERT_EQ(SndLib_BankMgrDestroy(g()), 0);
  EXPECT_FALSE(manager());
}

}  // namespace
