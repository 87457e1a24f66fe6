// The test machine for game code: the real function table with the program's own game
// functions, fakes in place of the functions a test leaves out (typed, recording their calls),
// recording object-message handlers at code addresses of their own, and writers that plant
// image constants, globals and class records at their guest addresses.
//
//   GameTest fixture:  auto& grid = m.fake(Coll_QueryGrid, [](Game, CollProbeP q, u32, s32) { return 2u; });
//                      u32 a = m.handler("A");           // a class handler that only records
//                      Obj_SpawnClass(m.game(), ...);    // through the table, as the game calls
//                      EXPECT_EQ(m.msgs(), "A:create A:update");
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "game/layer/game.h"
#include "tests/support/test_machine.h"

// Code addresses for test handlers: outside the image and the provisional range.
inline constexpr u32 kTestCodeBase = 0x1F000000;

// The calls a fake received, argument tuples in call order.
struct FakeBase {
  virtual ~FakeBase() = default;
};
template <typename... A>
struct FakeCalls : FakeBase {
  std::vector<std::tuple<A...>> calls;
  size_t count() const { return calls.size(); }
  const std::tuple<A...>& operator[](size_t i) const { return calls.at(i); }
};

// One message a recording handler received.
struct Msg {
  std::string label;  // the handler's label
  u32 obj;
  u8 msg;
  u32 arg;
};

using HandlerBody = std::function<void(Game g, u32 obj, u8 msg, u32 arg)>;

class GameMachine : public GuestMachine {
 public:
  // Builds the table of the program's own functions; fakes and handlers rebuild it (which
  // drops hooks: install hooks after them).
  GameMachine();
  ~GameMachine();

  // The caller a test is: calls made with it go through the table with ra at the marker.
  Game game() { return Game{&ctx, ram, kTestReturnMarker}; }

  // A fake in place of a game function (or where none is written yet). Its calls are
  // recorded; body gives its result (without one it returns zero). A later fake of the same
  // function replaces the earlier one.
  template <u32 Addr, typename R, typename... A, typename F>
  FakeCalls<A...>& fake(const GameFn<Addr, R(A...)>& fn, F body) {
    auto owned = std::make_unique<FakeCalls<A...>>();
    FakeCalls<A...>* rec = owned.get();
    fakes_.push_back(std::move(owned));
    std::string name = fn.name;
    install(Addr, fn.name, [this, rec, body, name](GuestContext* c, u8* r) {
      game_detail::Conv<R(A...)>::run(c, r, Addr, [&](Game g, A... a) -> R {
        rec->calls.emplace_back(a...);
        trace.push_back(name);
        return body(g, a...);
      });
    });
    return *rec;
  }
  template <u32 Addr, typename R, typename... A>
  FakeCalls<A...>& fake(const GameFn<Addr, R(A...)>& fn) {
    return fake(fn, [](Game, A...) -> R {
      if constexpr (!std::is_void_v<R>) return R{};
    });
  }

  // A recording object-message handler (handler(object, u8 message, u32 argument)) at a code
  // address of its own, returned. body runs after the message is logged.
  u32 handler(const std::string& label, HandlerBody body = {});
  // The messages handlers received, as "A:create A:update B:child_gone" (numbers without a
  // name print as msgN); clear_msgs forgets them.
  std::string msgs() const;
  void clear_msgs() { msg_log.clear(); }
  std::vector<Msg> msg_log;
  // Names of the fakes called, in order.
  std::vector<std::string> trace;

  // Image constants, globals and class records at their guest addresses.
  template <typename T>
  void plant(const ImageConst<T>& c, T v) { poke<T>(c.addr, v); }
  // The class record `id` of the game image's class table.
  void plant_class(s32 id, s8 list, s8 model_kind, u8 render_mask, u32 handler);

 private:
  void install(u32 addr, const char* name, std::function<void(GuestContext*, u8*)> fn);
  std::vector<std::unique_ptr<FakeBase>> fakes_;
  std::map<u32, int> slot_of_;
  u32 handlers_ = 0;
};

class GameTest : public ::testing::Test {
 protected:
  GameMachine m;
};

// Ptr and FnPtr print as guest addresses in test failures.
template <typename T>
void PrintTo(Ptr<T> p, std::ostream* os) {
  *os << "guest 0x" << std::hex << p.addr();
}
