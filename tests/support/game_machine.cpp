#include "tests/support/game_machine.h"

#include <utility>

#include "game/engine/objects/object_services.h"

namespace {

// Fakes are plain function pointers in the table: each slot's trampoline runs the closure
// installed in it. One machine at a time owns the slots.
constexpr int kSlots = 256;
std::function<void(GuestContext*, u8*)> s_slots[kSlots];
int s_used = 0;

template <int N>
void trampoline(GuestContext* c, u8* r) {
  s_slots[N](c, r);
}
template <int... N>
constexpr auto make_trampolines(std::integer_sequence<int, N...>) {
  return std::array<RecompFn, sizeof...(N)>{&trampoline<N>...};
}
constexpr auto k_trampolines = make_trampolines(std::make_integer_sequence<int, kSlots>{});

const char* msg_name(u8 msg) {
  switch (msg) {
    case 0: return "create";
    case 1: return "update";
    case 2: return "destroy";
    case 3: return "child_gone";
    case 4: return "step";
    case 6: return "post_update";
    case 7: return "late_update";
    case 27: return "hit";
    case 28: return "contact";
    case 30: return "launch";
    case 32: return "child_result";
    case 33: return "close";
    default: return nullptr;
  }
}

}  // namespace

GameMachine::GameMachine() {
  for (auto& s : s_slots) s = nullptr;
  s_used = 0;
  build();
}

GameMachine::~GameMachine() {
  for (auto& s : s_slots) s = nullptr;
  s_used = 0;
}

void GameMachine::install(u32 addr, const char* name, std::function<void(GuestContext*, u8*)> fn) {
  // A second fake at one address takes the first one's place.
  if (auto it = slot_of_.find(addr); it != slot_of_.end()) {
    s_slots[it->second] = std::move(fn);
    return;
  }
  if (s_used == kSlots) {
    ADD_FAILURE() << "more than " << kSlots << " fakes in one test";
    return;
  }
  s_slots[s_used] = std::move(fn);
  func_registry_replace(addr, name, k_trampolines[s_used]);
  slot_of_[addr] = s_used;
  ++s_used;
  build();
}

u32 GameMachine::handler(const std::string& label, HandlerBody body) {
  u32 addr = kTestCodeBase + 0x100 * handlers_++;
  install(addr, "test_handler", [this, label, body](GuestContext* c, u8* r) {
    game_detail::Conv<void(u32, u8, u32)>::run(c, r, 0, [&](Game g, u32 obj, u8 msg, u32 arg) {
      msg_log.push_back({label, obj, msg, arg});
      if (body) body(g, obj, msg, arg);
    });
  });
  return addr;
}

std::string GameMachine::msgs() const {
  std::string s;
  for (const Msg& m : msg_log) {
    if (!s.empty()) s += ' ';
    const char* n = msg_name(m.msg);
    s += m.label + ":" + (n ? std::string(n) : "msg" + std::to_string(m.msg));
  }
  return s;
}

void GameMachine::plant_class(s32 id, s8 list, s8 model_kind, u8 render_mask, u32 handler) {
  Ptr<ObjClassRecord> r = g_ObjClassTable[id];
  r->list = list;
  r->model_kind = model_kind;
  r->render_mask = render_mask;
  r->unused = 0;
  r->handler = FnPtr<ObjHandlerSig>(handler);
}
