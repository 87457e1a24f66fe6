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
#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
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
//
// The tuples hold guest values (integers, floats, vectors, guest pointers), which copy as
// bytes: they are kept in one buffer that grows by copying bytes, so that storing, growing and
// freeing records is compiled once for every signature instead of once a signature (as a
// std::vector of each tuple type would be). A record list reads as a vector of its tuples.
class CallStore {
 public:
  CallStore() = default;
  CallStore(const CallStore&) = delete;
  CallStore& operator=(const CallStore&) = delete;
  ~CallStore();
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Forgets the records and keeps the memory, as std::vector's clear does.
  void clear() { size_ = 0; }
  // Forgets the records and gives the memory back.
  void release();

 protected:
  // Room for one more record of `bytes` bytes at the end.
  void* append(size_t bytes);
  unsigned char* data_ = nullptr;

 private:
  size_t size_ = 0;
  size_t capacity_ = 0;  // in records
};
template <typename T>
class CallList : public CallStore {
  static_assert(std::is_trivially_copy_constructible_v<T> && std::is_trivially_destructible_v<T>,
                "a call record copies as bytes");
  static_assert(alignof(T) <= alignof(std::max_align_t), "an over-aligned call record");

 public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = const T&;
  using const_reference = const T&;
  using const_iterator = const T*;
  using iterator = const T*;

  const T* begin() const { return std::launder(reinterpret_cast<const T*>(data_)); }
  const T* end() const { return begin() + size(); }
  const T& operator[](size_t i) const { return begin()[i]; }
  const T& at(size_t i) const {
    if (i >= size()) throw std::out_of_range("no such call");
    return begin()[i];
  }
  const T& front() const { return begin()[0]; }
  const T& back() const { return begin()[size() - 1]; }
  template <typename... V>
  void emplace_back(V&&... v) {
    ::new (append(sizeof(T))) T(std::forward<V>(v)...);
  }
  void push_back(const T& t) { emplace_back(t); }

  friend bool operator==(const CallList& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
};

struct FakeBase {
  virtual ~FakeBase() = default;
  virtual void forget() = 0;
};
template <typename... A>
struct FakeCalls : FakeBase {
  CallList<std::tuple<A...>> calls;
  void forget() override { calls.release(); }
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
    FakeHost& h = make_host<R, A...>(Addr, fn.name);
    h.hold(std::move(body), &FakeOps<R, A...>::template call<F>);
    install(Addr, fn.name, h);
    return static_cast<FakeCalls<A...>&>(*h.rec);
  }
  template <u32 Addr, typename R, typename... A>
  FakeCalls<A...>& fake(const GameFn<Addr, R(A...)>& fn) {
    FakeHost& h = make_host<R, A...>(Addr, fn.name);
    install(Addr, fn.name, h);
    return static_cast<FakeCalls<A...>&>(*h.rec);
  }

  // A fake in place of an OS import's handler, for this machine's life (the machine puts back
  // every binding it found when it goes, a test's own hle_bind included): the game's call goes
  // through the stub dispatch as always and reaches the fake, which reads its arguments by
  // the guest convention.
  template <u32 Stub, typename R, typename... A, typename F>
  FakeCalls<A...>& fake(const OsFn<Stub, R(A...)>&, F body) {
    FakeHost& h = make_host<R, A...>(Stub, nullptr);
    h.hold(std::move(body), &FakeOps<R, A...>::template call<F>);
    bind_os(Stub, h);
    return static_cast<FakeCalls<A...>&>(*h.rec);
  }
  template <u32 Stub, typename R, typename... A>
  FakeCalls<A...>& fake(const OsFn<Stub, R(A...)>&) {
    FakeHost& h = make_host<R, A...>(Stub, nullptr);
    bind_os(Stub, h);
    return static_cast<FakeCalls<A...>&>(*h.rec);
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
    FakeHost& h = make_function<Sig>(label);
    h.hold(std::move(body), &FakeOpsOf<Sig>::template call<F>);
    install(h.self, h.name, h);
    return h.self;
  }
  template <typename Sig>
  u32 function(const std::string& label) {
    FakeHost& h = make_function<Sig>(label);
    install(h.self, h.name, h);
    return h.self;
  }
  template <typename Sig>
  const typename FakeCallsOf<Sig>::type& calls(u32 addr) {
    auto* rec = dynamic_cast<typename FakeCallsOf<Sig>::type*>(by_addr_.at(addr));
    if (!rec) throw std::logic_error("calls<Sig>: the function was made with another signature");
    return *rec;
  }

  // Names of the fakes and test functions called, in order.
  std::vector<std::string> trace;
  // Whether the fakes and test functions record their calls and the trace (a fuzz harness that
  // reads neither turns it off: recording was most of its fakes' cost).
  bool record_calls = true;
  // Forgets every call recorded so far (the fakes' and test functions' records, trace and
  // spied) and gives their memory back, for a machine that serves run after run.
  void forget_calls();

  // Image constants at their guest addresses.
  template <typename T>
  void plant(const ImageConst<T>& c, T v) {
    poke<T>(c.addr, v);
  }

 private:
  // A fake or test function as the slot it is installed in runs it: its record, the machine's
  // trace, and its body held without its type. What depends on the function's signature (the
  // argument reading, the record, the call of the body) is made once per signature in FakeOps;
  // a fake's own body adds only itself and the one function that calls it.
  struct FakeHost {
    using Thunk = void (*)();  // FakeOps<R, A...>::call<F>, or null: the body answers zero
    GameMachine* machine = nullptr;
    FakeBase* rec = nullptr;
    u32 self = 0;
    const char* name = nullptr;
    void (*run)(FakeHost&, GuestContext*) = nullptr;  // FakeOps<R, A...>::run
    Thunk call = nullptr;
    const void* body = nullptr;
    void (*destroy)(void*) = nullptr;  // for a body that is not trivially destructible
    alignas(std::max_align_t) unsigned char local[64];
    std::unique_ptr<std::max_align_t[]> heap;  // a body larger than local

    FakeHost() = default;
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;
    ~FakeHost() {
      if (destroy) destroy(const_cast<void*>(body));
    }
    template <typename F, typename R, typename... A>
    void hold(F f, R (*thunk)(const void*, Game, A...)) {
      static_assert(alignof(F) <= alignof(std::max_align_t), "an over-aligned fake body");
      void* at = local;
      if constexpr (sizeof(F) > sizeof(local)) {
        heap.reset(new std::max_align_t[(sizeof(F) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)]);
        at = heap.get();
      }
      body = ::new (at) F(std::move(f));
      if constexpr (!std::is_trivially_destructible_v<F>) destroy = &destroy_body<F>;
      call = reinterpret_cast<Thunk>(thunk);
    }
    template <typename F>
    static void destroy_body(void* p) {
      static_cast<F*>(p)->~F();
    }
  };

  template <typename R, typename... A>
  struct FakeOps {
    // The host function of a fake: reads the arguments by the guest convention, records them,
    // runs the body.
    static void run(FakeHost& h, GuestContext* c) {
      guest_abi::Signature<R(A...)>::run(c, [&](A... a) -> R {
        if (h.machine->record_calls) {
          static_cast<FakeCalls<A...>*>(h.rec)->calls.emplace_back(a...);
          h.machine->trace.push_back(h.name);
        }
        if (!h.call) {
          if constexpr (!std::is_void_v<R>)
            return R{};
          else
            return;
        }
        return reinterpret_cast<R (*)(const void*, Game, A...)>(h.call)(h.body, Game{c, h.self}, a...);
      });
    }
    // Calls a body of type F.
    template <typename F>
    static R call(const void* p, Game g, A... a) {
      const F& body = *static_cast<const F*>(p);
      // A body that returns nothing, in place of a function with a result, answers zero.
      if constexpr (!std::is_void_v<R> && std::is_void_v<decltype(body(g, a...))>) {
        body(g, a...);
        return R{};
      } else {
        return body(g, a...);
      }
    }
  };
  template <typename Sig>
  struct FakeOpsOfSig;
  template <typename R, typename... A>
  struct FakeOpsOfSig<R(A...)> {
    using type = FakeOps<R, A...>;
  };
  template <typename Sig>
  using FakeOpsOf = typename FakeOpsOfSig<Sig>::type;

  // A new host with a new record, for a fake of the function at self.
  template <typename R, typename... A>
  FakeHost& make_host(u32 self, const char* name) {
    FakeHost& h = new_host(self, name, new FakeCalls<A...>);
    h.run = &FakeOps<R, A...>::run;
    return h;
  }
  // A host for a test function at an address of its own, its calls kept under that address.
  template <typename Sig>
  FakeHost& make_function(const std::string& label) {
    return [&]<typename R, typename... A>(R (*)(A...)) -> FakeHost& {
      FakeHost& h = make_host<R, A...>(0, nullptr);
      name_function(h, label);
      return h;
    }(static_cast<Sig*>(nullptr));
  }
  // Takes ownership of rec (a raw pointer: the one unique_ptr<FakeBase> serves every signature).
  FakeHost& new_host(u32 self, const char* name, FakeBase* rec);
  void name_function(FakeHost& h, const std::string& label);

  void install(u32 addr, const char* name, FakeHost& host);
  void bind_os(u32 stub, FakeHost& host);
  void bind_real(int stub);
  HleHandler handler_of(int stub);

  std::vector<std::unique_ptr<FakeBase>> fakes_;
  std::vector<std::unique_ptr<FakeHost>> hosts_;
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
