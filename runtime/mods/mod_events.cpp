// Runtime events: subscriptions by name, fired in subscription order.
#include <cstdlib>
#include <cstring>

#include "runtime/mods/mod_api.h"
#include "runtime/mods/record_list.h"

namespace {

struct EventSubscription {
  s32 id;
  char name[kVlmEventNameMax + 1];
  char owner[kVlmOwnerMax + 1];
  VlmEventFn cb;
  void* user;
  bool dead;  // removed while an event was being fired; freed when the last firing ends
  EventSubscription* next;
};

EventSubscription* s_events = nullptr;
// Firings under way (a callback may fire another event). While it is not zero nothing is
// unlinked or freed, so a walk in progress never follows a freed subscription.
int s_fire_depth = 0;
bool s_have_dead = false;

template <typename Match>
int remove_matching(Match match, bool first_only) {
  return record_list_remove(&s_events, match, first_only, s_fire_depth > 0, &s_have_dead);
}

}  // namespace

s32 api_on(const char* event, VlmEventFn cb, void* user, const char* owner) {
  if (!event || !cb) return -1;
  const s32 id = vlm_api_next_handle();
  if (id < 0) return -1;
  auto* e = static_cast<EventSubscription*>(std::calloc(1, sizeof(EventSubscription)));
  if (!e) return -1;
  e->id = id;
  std::strncpy(e->name, event, kVlmEventNameMax);
  vlm_owner_copy(e->owner, owner);
  e->cb = cb;
  e->user = user;
  record_list_append(&s_events, e);
  return e->id;
}

s32 api_off(s32 id) {
  return remove_matching([id](EventSubscription* e) { return e->id == id; }, true) ? 1 : 0;
}

void api_off_owner(const char* owner) {
  if (!owner) return;
  remove_matching([owner](EventSubscription* e) { return vlm_owner_equal(e->owner, owner); }, false);
}

void vlm_event_fire(const VlmEvent* event) {
  if (!event) return;
  const char* name = event->name ? event->name : "";
  ++s_fire_depth;
  for (EventSubscription* e = s_events; e;) {
    EventSubscription* next = e->next;
    if (!e->dead && std::strncmp(e->name, name, kVlmEventNameMax) == 0) {
      VlmEvent copy = *event;
      copy.user = e->user;
      e->cb(&copy);
    }
    e = next;
  }
  --s_fire_depth;
  if (s_fire_depth == 0 && s_have_dead) {
    s_have_dead = false;
    record_list_sweep(&s_events);
  }
}

void vlm_event_fire3(const char* name, u32 value1, u32 value2, u32 value3, const char* text) {
  VlmEvent ev{};
  ev.name = name;
  ev.value1 = value1;
  ev.value2 = value2;
  ev.value3 = value3;
  ev.text = text;
  vlm_event_fire(&ev);
}

void mod_events_reset() {
  record_list_free(&s_events);
  s_fire_depth = 0;
  s_have_dead = false;
}
