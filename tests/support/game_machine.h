// The test machine for game code: the real function table with the program's own game
// functions, typed fakes in place of the game functions and OS imports a test leaves out
// (recording their calls), recording functions at test code addresses of their own, and
// writers that plant image constants and globals at their guest addresses. It knows no game
// subsystem: helpers for one subsystem live beside that subsystem's tests.
//
//   auto& grid = m.fake(Coll_QueryGrid, [](Game, CollProbeP q, u32, s32) {});
//   auto& reads = m.fake(os::sceIoRead, [](Game, s32 fd, u32 buf, u32 size) -> s32 { return 0; });
//   u32 cb = m.function<void(u32, u8, u32)>("A");  // a recording function at an address of its own
//   Obj_SpawnClass(m.game(), ...);                 // through the table, as the game calls
//   EXPECT_EQ(m.calls<void(u32, u8, u32)>(cb).count(), 1u);
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "game/layer/game.h"
#include "runtime/core/hle.h"
#include "tests/support/test_machine.h"

// Code addresses for test functions: outside the image, the provisional range and the runtime's
// own functions (kRuntimeFuncBase: the network service's thread entries).
inline constexpr u32 kTestCodeBase = 0x1F800000;

struct GeState;

// The calls a fake received, argument tuples in call order.
struct FakeBase {
  virtual ~FakeBase() = default;
  virtual void forget() = 0;
};
template <typename... A>
struct FakeCalls : FakeBase {
  std::vector<std::tuple<A...>> calls;
  void forget() override { calls = {}; }
  size_t count() const { return calls.size(); }
  const std::tuple<A...>& operator[](size_t i) const { return calls.at(i); }
};
template <typename Sig>
struct FakeCallsOf;
template <typename R, typename... A>
struct FakeCallsOf<R(A...)> {
  using type = FakeCalls<A...>;
};

class GameMachine : public GuestMachine {
 public:
  // Builds the table of the program's own functions; fakes and test functions rebuild it
  // (which drops hooks: install hooks after them).
  GameMachine();
  ~GameMachine();

  // The caller a test is: calls made with it go through the table with ra at the marker.
  Game game() { return Game{&ctx, kTestReturnMarker}; }

  // A fake in place of a game function (or where none is written yet). Its calls are
  // recorded; body gives its result (without one, or when body returns nothing, it returns
  // zero). A later fake of the same function replaces the earlier one.
  template <u32 Addr, typename R, typename... A, typename F>
  FakeCalls<A...>& fake(const GameFn<Addr, R(A...)>& fn, F body) {
    auto& rec = make_calls<A...>();
    install(Addr, fn.name, recorder<R(A...)>(Addr, fn.name, rec, std::move(body)));
    return rec;
  }
  template <u32 Addr, typename R, typename... A>
  FakeCalls<A...>& fake(const GameFn<Addr, R(A...)>& fn) {
    return fake(fn, zero_body<R, A...>());
  }

  // A fake in place of an OS import's handler, for this machine's life (the machine puts back
  // every binding it found when it goes, a test's own hle_bind included): the game's call goes
  // through the stub dispatch as always and reaches the fake, which reads its arguments by
  // the guest convention.
  template <u32 Stub, typename R, typename... A, typename F>
  FakeCalls<A...>& fake(const OsFn<Stub, R(A...)>&, F body) {
    auto& rec = make_calls<A...>();
    const int i = hle_stub_index(Stub);
    EXPECT_GE(i, 0) << "no import stub at " << std::hex << Stub;
    if (i >= 0) bind_os(i, recorder<R(A...)>(Stub, g_hle_stubs[i].name, rec, std::move(body)));
    return rec;
  }
  template <u32 Stub, typename R, typename... A>
  FakeCalls<A...>& fake(const OsFn<Stub, R(A...)>& fn) {
    return fake(fn, zero_body<R, A...>());
  }

  // The runtime's own handler for an import (the one its NID binds to at start-up), for this
  // machine's life.
  template <u32 Stub, typename Sig>
  void real(const OsFn<Stub, Sig>&) {
    bind_real(hle_stub_index(Stub));
  }

  // The runtime's own handler of an import, for a fake that lets some calls through: called
  // with the fake's context, whose argument registers are still the game's.
  template <u32 Stub, typename Sig>
  HleHandler real_handler(const OsFn<Stub, Sig>&) {
    return handler_of(hle_stub_index(Stub));
  }

  // The runtime's software GE behind the game's GE imports: the GE is reset (registers, lists,
  // callbacks, textures, no backend) and sceGeListEnQueue, sceGeDrawSync, sceGeSetCallback,
  // sceGeEdramGetAddr and sceKernelDcacheWritebackAll go to the runtime's handlers. A list runs
  // when it is enqueued, drawing into guest VRAM (0x04000000); ge_state() is the GE's registers.
  void use_software_ge();
  // Runs the list at addr as the game kicks one: enqueue, then sync.
  void run_ge_list(u32 list);
  const GeState& ge_state() const;
  // The 16-bit pixel (x, y) of a frame buffer at addr, stride in pixels.
  u16 pixel16(u32 addr, s32 x, s32 y, s32 stride = 512) const {
    return peek<u16>(addr + 2 * static_cast<u32>(y * stride + x));
  }

  // The runtime's OS under the game, as the kernel tests run it: every import bound to the
  // runtime's handler (fakes made afterwards take their place), the kernel objects and the
  // scheduler reset with this machine's context as the first, and the file calls on the disc
  // image at iso ("": no disc). Guest threads then run under the scheduler on the emulated
  // clock.
  void use_os(const std::string& iso = "");
  // Creates and starts a guest thread at entry (a game function or a test function); its id.
  s32 start_thread(const std::string& name, u32 entry, s32 priority = 0x20);
  // Runs the scheduler until no thread can run again.
  void run_threads();
  // The emulated clock in microseconds.
  u64 now_us() const;

  // Records every call to the functions at these addresses (into `spied`, by address) and lets
  // it go on to whatever the table holds there. Installed as hooks: fakes and test functions
  // made afterwards drop them.
  void spy(const std::vector<u32>& addrs);
  std::vector<u32> spied;

  // A recording game function typed by Sig at a test code address of its own, returned;
  // body (optional) gives its result. Its calls are kept under that address (calls<Sig>).
  template <typename Sig, typename F>
  u32 function(const std::string& label, F body) {
    const u32 addr = kTestCodeBase + 0x100 * functions_++;
    auto& rec = make_calls_of<Sig>();
    by_addr_[addr] = &rec;
    names_.push_back(std::make_unique<std::string>(label));
    install(addr, names_.back()->c_str(), recorder<Sig>(addr, names_.back()->c_str(), rec, std::move(body)));
    return addr;
  }
  template <typename Sig>
  u32 function(const std::string& label) {
    return function<Sig>(label, zero_body_of<Sig>());
  }
  template <typename Sig>
  const typename FakeCallsOf<Sig>::type& calls(u32 addr) {
    auto* rec = dynamic_cast<typename FakeCallsOf<Sig>::type*>(by_addr_.at(addr));
    if (!rec) throw std::logic_error("calls<Sig>: the function was made with another signature");
    return *rec;
  }

  // Names of the fakes and test functions called, in order.
  std::vector<std::string> trace;
  // Forgets every call recorded so far (the fakes' and test functions' records, trace and
  // spied) and gives their memory back, for a machine that serves run after run.
  void forget_calls();

  // Image constants at their guest addresses.
  template <typename T>
  void plant(const ImageConst<T>& c, T v) {
    poke<T>(c.addr, v);
  }

 private:
  template <typename... A>
  FakeCalls<A...>& make_calls() {
    auto owned = std::make_unique<FakeCalls<A...>>();
    FakeCalls<A...>* rec = owned.get();
    fakes_.push_back(std::move(owned));
    return *rec;
  }
  template <typename Sig>
  typename FakeCallsOf<Sig>::type& make_calls_of() {
    return [this]<typename R, typename... A>(R(*)(A...)) -> auto& { return make_calls<A...>(); }
    (static_cast<Sig*>(nullptr));
  }
  template <typename R, typename... A>
  static auto zero_body() {
    return [](Game, A...) -> R {
      if constexpr (!std::is_void_v<R>) return R{};
    };
  }
  template <typename Sig>
  static auto zero_body_of() {
    return []<typename R, typename... A>(R (*)(A...)) { return zero_body<R, A...>(); }(static_cast<Sig*>(nullptr));
  }
  // The host function of a fake: reads the arguments by the guest convention, records them,
  // runs body.
  template <typename Sig, typename Calls, typename F>
  std::function<void(GuestContext*, u8*)> recorder(u32 self, const char* name, Calls& rec, F body) {
    return [this, self, name, &rec, body](GuestContext* c, u8*) {
      run_recorded(static_cast<Sig*>(nullptr), c, self, name, rec, body);
    };
  }
  template <typename R, typename... A, typename Calls, typename F>
  void run_recorded(R (*)(A...), GuestContext* c, u32 self, const char* name, Calls& rec, const F& body) {
    guest_abi::Signature<R(A...)>::run(c, [&](A... a) -> R {
      rec.calls.emplace_back(a...);
      trace.push_back(name);
      // A body that returns nothing, in place of a function with a result, answers zero.
      if constexpr (!std::is_void_v<R> && std::is_void_v<std::invoke_result_t<const F&, Game, A...>>) {
        body(Game{c, self}, a...);
        return R{};
      } else {
        return body(Game{c, self}, a...);
      }
    });
  }

  void install(u32 addr, const char* name, std::function<void(GuestContext*, u8*)> fn);
  void bind_os(int stub, std::function<void(GuestContext*, u8*)> fn);
  void bind_real(int stub);
  HleHandler handler_of(int stub);

  std::vector<std::unique_ptr<FakeBase>> fakes_;
  std::vector<std::unique_ptr<std::string>> names_;
  std::map<u32, FakeBase*> by_addr_;
  std::map<u32, int> slot_of_;
  std::vector<HleHandler> os_bound_;  // the import bindings when the machine was made
  std::vector<std::unique_ptr<RecompFn>> spied_next_;
  bool software_ge_ = false;
  u32 functions_ = 0;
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
