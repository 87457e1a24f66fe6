#include <string>
#include <vector>

#include "tests/mods/mod_fixture.h"

namespace {

struct Seen {
  std::string who;
  std::string name;
  u32 v1, v2, v3;
  std::string text;
};
std::vector<Seen> s_seen;

void cb_record(VlmEvent* e) {
  s_seen.push_back(
      {static_cast<const char*>(e->user), e->name, e->value1, e->value2, e->value3, e->text ? e->text : "(null)"});
}

class ModEvents : public ModApiTest {
 protected:
  ModEvents() { s_seen.clear(); }
  std::string who() const {
    std::string s;
    for (const Seen& e : s_seen) s += e.who;
    return s;
  }
};

TEST_F(ModEvents, FrameFiresOncePerTickToSubscribersInOrder) {
  api->on("frame", cb_record, const_cast<char*>("a"), "m1");
  api->on("register", cb_record, const_cast<char*>("r"), "m1");
  api->on("frame", cb_record, const_cast<char*>("b"), nullptr);
  GuestContext ctx{};
  for (int i = 0; i < 3; ++i) vlm_api_tick(&ctx, m.ram);
  ASSERT_EQ(who(), "ababab");
  for (size_t i = 0; i < s_seen.size(); ++i) {
    EXPECT_EQ(s_seen[i].name, "frame");
    EXPECT_EQ(s_seen[i].v1, i / 2 + 1);
    EXPECT_EQ(s_seen[i].v2, 0u);
    EXPECT_EQ(s_seen[i].text, "(null)");
  }

  s_seen.clear();
  vlm_event_fire3("register", 0xFFFFFFFF, 0x0A000040, 0, "TEXTURE01");
  ASSERT_EQ(who(), "r");
  EXPECT_EQ(s_seen[0].v1, 0xFFFFFFFFu);
  EXPECT_EQ(s_seen[0].v2, 0x0A000040u);
  EXPECT_EQ(s_seen[0].text, "TEXTURE01");

  // A prepared record reaches each subscriber with that subscriber's own user pointer.
  s_seen.clear();
  VlmEvent ev{};
  ev.name = "frame";
  ev.value3 = 9;
  ev.user = const_cast<char*>("ignored");
  vlm_event_fire(&ev);
  vlm_event_fire(nullptr);
  EXPECT_EQ(who(), "ab");
  EXPECT_EQ(s_seen[1].v3, 9u);
}

TEST_F(ModEvents, IdsAreSharedWithHooksAndRemovalIsByIdOrOwner) {
  EXPECT_EQ(api->on(nullptr, cb_record, nullptr, nullptr), -1);
  EXPECT_EQ(api->on("frame", nullptr, nullptr, nullptr), -1);
  s32 a = api->on("frame", cb_record, const_cast<char*>("a"), nullptr);
  s32 b = api->on("frame", cb_record, const_cast<char*>("b"), "owner-b");
  s32 c = api->on("frame", cb_record, const_cast<char*>("c"), nullptr);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(api->off(99), 0);
  api->off_owner(nullptr);
  api->off_owner("?");  // everything subscribed without an owner
  vlm_event_fire3("frame", 0, 0, 0, nullptr);
  EXPECT_EQ(who(), "b");
  EXPECT_EQ(api->off(b), 1);
  EXPECT_EQ(api->off(b), 0);
}

TEST_F(ModEvents, LongNamesAreKeptAndComparedAtTheirStoredLength) {
  const std::string name(40, 'e');
  const std::string owner(80, 'o');
  api->on(name.c_str(), cb_record, const_cast<char*>("x"), owner.c_str());
  vlm_event_fire3(name.substr(0, 31).c_str(), 0, 0, 0, nullptr);
  vlm_event_fire3(name.substr(0, 30).c_str(), 0, 0, 0, nullptr);
  EXPECT_EQ(who(), "x");
  api->off_owner(owner.c_str());
  vlm_event_fire3(name.substr(0, 31).c_str(), 0, 0, 0, nullptr);
  EXPECT_EQ(who(), "x");
}

s32 s_mod_events_ids[3];
void cb_unsubscribe(VlmEvent* e) {
  s_seen.push_back({"u", e->name, 0, 0, 0, ""});
  api_off(s_mod_events_ids[0]);  // itself
  api_off(s_mod_events_ids[1]);  // the next one
}

TEST_F(ModEvents, SubscriptionsRemovedDuringAFiringAreSafe) {
  s_mod_events_ids[0] = api->on("frame", cb_unsubscribe, nullptr, nullptr);
  s_mod_events_ids[1] = api->on("frame", cb_record, const_cast<char*>("n"), nullptr);
  s_mod_events_ids[2] = api->on("frame", cb_record, const_cast<char*>("l"), nullptr);
  vlm_event_fire3("frame", 1, 0, 0, nullptr);
  EXPECT_EQ(who(), "ul");
  vlm_event_fire3("frame", 2, 0, 0, nullptr);
  EXPECT_EQ(who(), "ull");
  EXPECT_EQ(api->off(s_mod_events_ids[1]), 0);
}

}  // namespace
