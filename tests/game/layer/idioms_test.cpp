// The layer's idioms: jump tables of the image, field pointers and bounded copies into
// fields, pointer steps, guest division, and globals entering the data registry.
#include <algorithm>

#include "runtime/core/data_table.h"
#include "tests/support/game_machine.h"
#include "game/layer/provisional/base.h"

// A sample record mixing a word, a char array, a vector and a halfword. _34 fills bytes 34 and 35,
// giving the 36 bytes that the strides and address checks below count on.
struct GUEST_RECORD Rec {
  u32 id;         // +0
  char name[12];  // +4
  Vec4 pos;       // +16
  u16 count;      // +32
  u8 _34[2];
};
GUEST_LAYOUT(Rec, 36, (id, 0), (name, 4), (pos, 16), (count, 32));

GUEST_VAR(0x08a4b3d8, u32[6], g_TestJumps);
GUEST_VAR(0x08b00000, Rec[4], g_TestRecs);
// Declared without a length, so there is no total size to register; the registry test expects the
// 36 bytes of one element.
GUEST_VAR(0x08b00100, Rec[], g_TestOpenTable);
IMAGE_CONST(0x08b00200, f32, k_TestScale);
IMAGE_STRING(0x08b00210, k_TestPath);

GAME_FN(0x1F820000, J_Case, s32, u32 index);
GAME_FN(0x1F820010, J_Block, s32, u32 index);
GAME_FN(0x1F820020, D_Div, s32, s32 a, s32 b);
GAME_FN(0x1F820030, D_Rem, s32, s32 a, s32 b);
GAME_FN(0x1F820040, D_DivU, u32, u32 a, u32 b);
GAME_FN(0x1F820050, D_RemU, u32, u32 a, u32 b);

// These addresses must stay ascending: J_Block's results are ranks by address, and the tests count
// on A, B and C being blocks 0, 1 and 2.
constexpr u32 kCaseA = 0x089c3d10, kCaseB = 0x089c3d40, kCaseC = 0x089c3d90;

// The switch runs on the position of the table's word in the braced list, not on index: with
// kCaseB at index 0, position 1 is chosen and 11 returned.
GAME_BODY(J_Case, s32, u32 index) {
  switch (jump_case(g, g_TestJumps, index, {kCaseA, kCaseB, kCaseC})) {
    case 0: return 10;
    case 1: return 11;
    default: return 12;
  }
}
// Names no addresses, only how many blocks there are: the table's distinct words are ranked by
// address, and there must be three of them.
GAME_BODY(J_Block, s32, u32 index) { return jump_block(g, g_TestJumps, index, 3); }
GAME_ALIAS(J_Block, J_BlockByRank);
GAME_BODY(D_Div, s32, s32 a, s32 b) { return guest_div(g, a, b); }
GAME_BODY(D_Rem, s32, s32 a, s32 b) { return guest_rem(g, a, b); }
GAME_BODY(D_DivU, u32, u32 a, u32 b) { return guest_divu(g, a, b); }
GAME_BODY(D_RemU, u32, u32 a, u32 b) { return guest_remu(g, a, b); }

namespace {

using Idioms = GameTest;

// Writes from the table's start without checking the number of words; a seventh would land past
// its 24 bytes.
void plant_jumps(GameMachine& m, std::initializer_list<u32> words) {
  u32 i = 0;
  for (u32 w : words) m.poke<u32>(g_TestJumps.addr + 4 * i++, w);
}

TEST_F(Idioms, JumpTablesMapTheirWordsToListedCasesOrToBlocksInCodeOrder) {
  plant_jumps(m, {kCaseB, kCaseA, kCaseC, kCaseA, kCaseB, kCaseC});
  const s32 by_case[] = {11, 10, 12, 10, 11, 12};
  const s32 by_block[] = {1, 0, 2, 0, 1, 2};
  for (u32 i = 0; i < 6; ++i) {
    EXPECT_EQ(J_Case(m.game(), i), by_case[i]) << i;
    EXPECT_EQ(J_Block(m.game(), i), by_block[i]) << i;
  }
  // The word is read at each use: a changed table dispatches differently.
  m.poke<u32>(g_TestJumps.addr, kCaseC);
  EXPECT_EQ(J_Case(m.game(), 0), 12);
}

using IdiomsDeath = Idioms;

TEST_F(IdiomsDeath, UnknownJumpWordsAndMismatchedBlocksTrapAtTheFunction) {
  // The third word is in no case list and is also a fourth distinct word. J_Case traps when it
  // reads it at index 2, while J_Block traps even at index 0, whose own word is the known kCaseA.
  plant_jumps(m, {kCaseA, kCaseB, 0x089c3dd0, kCaseA, kCaseB, kCaseC});
  EXPECT_DEATH(J_Case(m.game(), 2), "^\\[kestrin\\] UNKNOWN INDIRECT TARGET 089c3dd0 from 1f820000\n$");
  // Four distinct words where three blocks are listed.
  EXPECT_DEATH(J_Block(m.game(), 0), "^\\[kestrin\\] UNKNOWN INDIRECT TARGET 089c3d10 from 1f820010\n$");
}

TEST_F(Idioms, FieldPointersStepsAndBoundedCopies) {
  Ptr<Rec> r = g_TestRecs[2];
  EXPECT_EQ(r.addr(), 0x08b00000u + 2 * 36);
  EXPECT_EQ(r.at(&Rec::pos).addr(), r.addr() + 16);
  EXPECT_EQ(g_TestRecs[1].at(&Rec::count).addr(), 0x08b00000u + 36 + 32);
  Ptr<char[12]> name = r.at(&Rec::name);
  EXPECT_EQ(name.addr(), r.addr() + 4);
  name[3] = 'x';
  EXPECT_EQ(m.peek<char>(r.addr() + 7), 'x');

  // A copy into a field stops at the field's size, whatever count it is given.
  m.poke_str(0x08900000, "a name far longer than twelve");
  // Of the 29 characters 12 fit, filling +4 to +15 and leaving no room for a closing zero.
  EXPECT_EQ(guest_copy(name, 0x08900000, 200), 12u);
  EXPECT_EQ(m.peek<u16>(r.addr() + 16), 0u);  // the next field is untouched
  // The vector ends at +32, where count begins, so a fill running past 16 bytes would show up as a
  // nonzero count.
  EXPECT_EQ(guest_fill(r.at(&Rec::pos), 0xFF, 1000), 16u);
  EXPECT_EQ(r->count, 0);

  Ptr<Rec> p = g_TestRecs.begin();
  ++p;
  EXPECT_EQ(p, g_TestRecs[1]);
  p += 2;
  EXPECT_EQ(p, g_TestRecs[3]);
  // The postfix step yields the old element 3 and leaves p at element 2; the difference below
  // counts elements, not the 72 bytes between them.
  EXPECT_EQ((p--).addr(), g_TestRecs[3].addr());
  EXPECT_EQ(p - g_TestRecs.begin(), 2);

  // The conversions C makes without a cast, and none that drops const or changes the type.
  static_assert(std::is_convertible_v<Ptr<Rec>, Ptr<void>> && std::is_convertible_v<Ptr<Rec>, Ptr<const void>>);
  static_assert(std::is_convertible_v<Ptr<char[12]>, Ptr<char>> &&
                std::is_convertible_v<Ptr<char[12]>, Ptr<const char>>);
  static_assert(std::is_convertible_v<Ptr<char>, Ptr<const char>>);
  static_assert(!std::is_convertible_v<Ptr<const char>, Ptr<char>> &&
                !std::is_convertible_v<Ptr<const Rec>, Ptr<void>>);
  static_assert(!std::is_convertible_v<Ptr<void>, Ptr<char>> && !std::is_convertible_v<Ptr<u32>, Ptr<u16>>);
  const Ptr<const char> first = name;
  EXPECT_EQ(first.addr(), name.addr());

  m.poke<f32>(k_TestScale.addr, 2.5f);
  const f32 twice = k_TestScale * 2.0f;  // an image constant reads like its value
  EXPECT_EQ(twice, 5.0f);
}

// Quotients are cut toward zero and the remainder takes the dividend's sign: -7 / 2 gives -3 and
// -1, as -3 * 2 - 1 = -7. INT32_MIN / -1 overflows, which C++ leaves undefined, so the guest's
// answer of INT32_MIN and 0 is pinned here.
TEST_F(Idioms, GuestDivisionAsTheGuestComputesIt) {
  struct Case {
    s32 a, b, quotient, remainder;
  } cases[] = {
      {7, 2, 3, 1},   {-7, 2, -3, -1}, {7, -2, -3, 1}, {INT32_MIN, -1, INT32_MIN, 0}, {INT32_MIN, 1, INT32_MIN, 0},
      {5, -1, -5, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(D_Div(m.game(), c.a, c.b), c.quotient) << c.a << " / " << c.b;
    EXPECT_EQ(D_Rem(m.game(), c.a, c.b), c.remainder) << c.a << " % " << c.b;
  }
  // Read as signed, 0xFFFFFFFF would be -1 and its half 0, so this tells unsigned division from
  // signed.
  EXPECT_EQ(D_DivU(m.game(), 0xFFFFFFFF, 2), 0x7FFFFFFFu);
  EXPECT_EQ(D_RemU(m.game(), 0xFFFFFFFF, 0x10), 0xFu);
}

TEST_F(IdiomsDeath, DivisionByZeroBreaksWithCodeSeven) {
  EXPECT_DEATH(D_Div(m.game(), 1, 0), "^\\[kestrin\\] BREAK at 1f820020, code 00007\n$");
  EXPECT_DEATH(D_RemU(m.game(), 1, 0), "^\\[kestrin\\] BREAK at 1f820050, code 00007\n$");
}

TEST_F(Idioms, EveryDeclaredGlobalIsInTheDataRegistry) {
  const std::vector<DataSymbol> all = data_registry();
  // An unregistered name comes back as a symbol with a null name, which the ASSERT_NE below
  // catches before address and size are compared.
  auto find = [&](const char* name) {
    auto it = std::find_if(all.begin(), all.end(), [&](const DataSymbol& d) { return std::string(d.name) == name; });
    return it == all.end() ? DataSymbol{0, nullptr, 0} : *it;
  };
  struct Case {
    const char* name;
    u32 addr, size;
  } cases[] = {
      {"g_TestJumps", 0x08a4b3d8, 24},     {"g_TestRecs", 0x08b00000, 4 * 36},
      {"g_TestOpenTable", 0x08b00100, 36}, {"k_TestScale", 0x08b00200, 4},
      {"k_TestPath", 0x08b00210, 0},  // a string: measured where listed
      {"g_ObjectTable", 0x08a80ac8, 44},   {"g_ScratchArena", 0x08b7fc60, 12},
      {"g_Gfx", 0x08a6b640, 67824},        {"g_RandDefaultRecord", provisional::g_RandDefaultRecord, 12},
  };
  for (const Case& c : cases) {
    const DataSymbol d = find(c.name);
    ASSERT_NE(d.name, nullptr) << c.name;
    EXPECT_EQ(d.addr, c.addr) << c.name;
    EXPECT_EQ(d.size, c.size) << c.name;
  }
  EXPECT_TRUE(
      std::is_sorted(all.begin(), all.end(), [](const DataSymbol& a, const DataSymbol& b) { return a.addr < b.addr; }));

  // A second name of a function is registered at its address.
  const auto& aliases = func_aliases();
  EXPECT_TRUE(std::any_of(aliases.begin(), aliases.end(), [](const FuncAlias& a) {
    return a.addr == J_Block.addr && std::string(a.name) == "J_BlockByRank";
  }));
}

}  // namespace
