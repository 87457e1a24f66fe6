// The mod symbol table as the game's declarations make it: every declared function has its
// record, flagged recompiled when the table runs it, with the call kind the game code shows.
#include <cstring>
#include <string>

#include "game/engine/objects/object_manager.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/player/player.h"
#include "runtime/mods/symbols.h"
#include "tests/support/game_machine.h"

// Functions of this test program, at test code addresses: one declared without a body, one
// called through its stub, one reached through its address, one both ways.
GAME_FN(0x1F818000, S_Unwritten, void);
GAME_FN(0x1F818010, S_Called, void);
GAME_FN(0x1F818020, S_Handler, void);
GAME_FN(0x1F818030, S_Both, void);
GAME_FN(0x1F818040, S_Caller, void);
GAME_BODY(S_Called, void) {}
GAME_BODY(S_Handler, void) {}
GAME_BODY(S_Both, void) {}
GAME_BODY(S_Caller, void) {
  S_Called(g);
  S_Both(g);
  const FnPtr<void()> handler = S_Handler, both = S_Both;
  handler(g);
  both(g);
}

namespace {

const VlmSym* symbol(const char* name) {
  for (u32 i = 0; i < g_vlm_sym_count; ++i)
    if (std::strcmp(g_vlm_syms[i].name, name) == 0) return &g_vlm_syms[i];
  return nullptr;
}

class SymbolTable : public GameTest {
 protected:
  SymbolTable() {
    m.build();
    vlm_syms_build();
  }
};

TEST_F(SymbolTable, EveryDeclaredFunctionHasItsRecordAndFlag) {
  for (const FuncDecl& d : func_decls()) {
    SCOPED_TRACE(d.name);
    const VlmSym* s = symbol(d.name);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->address, d.addr);
    EXPECT_EQ(s->kind, kVlmSymFunc);
    EXPECT_EQ(s->flag, func_index(d.addr) >= 0 ? 1u : 0u);
    EXPECT_NE(s->size, 0u);
  }
  for (u32 i = 0; i < g_func_count; ++i) {
    const VlmSym* s = symbol(func_name(g_func_addr[i]));
    ASSERT_NE(s, nullptr) << func_name(g_func_addr[i]);
    EXPECT_EQ(s->flag, 1u) << s->name;
  }
}

// Every function the game's code declares has a body in the table: a call through a declaration
// that has none ends the run, so none may be left for a run to reach. A second name of a function
// is an alias, which the symbol table lists at the function's address, never a declaration of its
// own. (This test program's own functions lie above the game's ranges.)
TEST_F(SymbolTable, EveryDeclaredGameFunctionHasABody) {
  std::string missing;
  for (const FuncDecl& d : func_decls())
    if (d.addr < kRuntimeFuncBase && func_index(d.addr) < 0) missing += std::string(" ") + d.name;
  EXPECT_EQ(missing, "") << "declared without a body:";
}

TEST_F(SymbolTable, CallKindsFollowHowTheGameReachesAFunction) {
  struct Case {
    const char* name;
    const char* kind;
    u64 flag;
  } cases[] = {
      {"S_Unwritten", "direct", 0},  // nothing reaches it, and nothing runs it
      {"S_Called", "direct", 1},           {"S_Handler", "indirect", 1},        {"S_Both", "mixed", 1},
      {"Obj_Create", "direct", 1},         {"Player_FlightFSM", "indirect", 1},  // the class table holds its address
      {"CDI_LoaderThread", "indirect", 1},                                       // a thread entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VlmSym* s = symbol(c.name);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->call_kind, c.kind);
    EXPECT_EQ(s->flag, c.flag);
  }
  // A function declared without a body runs up to the next declared start.
  EXPECT_EQ(symbol("S_Unwritten")->size, 0x10u);
}

}  // namespace
