// The UDP layer: endpoint texts, and a datagram through 127.0.0.1 on ports the system picks.
#include <gtest/gtest.h>

#include "runtime/platform/udp.h"

namespace {

// The output starts as {1, 1}, which no case expects, so a refused text is seen to leave it
// untouched instead of clearing it.
TEST(Udp, ParsesEndpointsAndRefusesAnythingElse) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t ip;
    uint16_t port;
  };
  const Case cases[] = {
      {"127.0.0.1:4000", true, 0x7F000001, 4000},
      {"10.1.2.3", true, 0x0A010203, 27},
      {"0.0.0.0:0", true, 0, 0},
      {"255.255.255.255:65535", true, 0xFFFFFFFF, 65535},
      {"127.0.0.1:65536", false, 0, 0},
      {"127.0.0.1:", false, 0, 0},
      {"127.0.0.1:-1", false, 0, 0},
      {"127.0.0.1:12x", false, 0, 0},
      {"localhost:4000", false, 0, 0},
      {"1.2.3:4", false, 0, 0},
      {"", false, 0, 0},
      {":4000", false, 0, 0},
  };
  for (const Case& c : cases) {
    UdpEndpoint e{1, 1};
    EXPECT_EQ(udp_parse_endpoint(c.text, 27, &e), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(e, (UdpEndpoint{c.ip, c.port})) << c.text;
    } else {
      EXPECT_EQ(e, (UdpEndpoint{1, 1})) << c.text;
    }
  }
  std::vector<UdpEndpoint> list;
  // Blanks around a comma are skipped, and the entry without a port takes the default, 9.
  ASSERT_TRUE(udp_parse_endpoints("127.0.0.1:5, 127.0.0.2 ,127.0.0.3:7", 9, &list));
  EXPECT_EQ(list, (std::vector<UdpEndpoint>{{0x7F000001, 5}, {0x7F000002, 9}, {0x7F000003, 7}}));
  // One bad entry refuses the whole text: the list keeps its three entries and does not shrink to
  // the one that parsed first.
  EXPECT_FALSE(udp_parse_endpoints("127.0.0.1:5,nowhere", 9, &list));
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(udp_endpoint_text({0x7F000001, 80}), "127.0.0.1:80");
}

// Polls b until a datagram comes (a datagram through 127.0.0.1 is there at once or nearly).
UdpRecv udp_test_next(UdpSocket& b, char* buf, size_t cap, size_t* n, UdpEndpoint* from) {
  UdpRecv r = UdpRecv::kNone;
  // The limit is 1000 tries, not a time, because recv does not wait. Any result but kNone ends the
  // loop at once.
  for (int i = 0; i < 1000 && r == UdpRecv::kNone; ++i) r = b.recv(buf, cap, n, from);
  return r;
}

TEST(Udp, SendsAndReceivesWithoutWaiting) {
  UdpSocket a, b;
  // Port 0 lets the system pick a free port, so local_port() must be asked for the real one.
  ASSERT_TRUE(a.open({0x7F000001, 0})) << a.error();
  ASSERT_TRUE(b.open({0x7F000001, 0})) << b.error();
  ASSERT_NE(a.local_port(), 0);
  char buf[8];
  UdpEndpoint from;
  size_t n = 99;
  EXPECT_EQ(b.recv(buf, sizeof buf, &n, &from), UdpRecv::kNone) << "nothing queued answers at once";
  ASSERT_TRUE(a.send({0x7F000001, b.local_port()}, "0123456789", 10));
  EXPECT_EQ(udp_test_next(b, buf, sizeof buf, &n, &from), UdpRecv::kDatagram);
  EXPECT_EQ(n, 10u) << "the full length of a datagram cut to the buffer";
  EXPECT_EQ(from, (UdpEndpoint{0x7F000001, a.local_port()}));
  UdpSocket c;
  EXPECT_FALSE(c.open({0x7F000001, b.local_port()})) << "the port is taken";
  EXPECT_NE(c.error().find("bind 127.0.0.1:"), std::string::npos);
}

// An empty datagram is one datagram: a reader that counts what it reads counts it.
TEST(Udp, AnEmptyDatagramIsReceivedAsOne) {
  UdpSocket a, b;
  ASSERT_TRUE(a.open({0x7F000001, 0})) << a.error();
  ASSERT_TRUE(b.open({0x7F000001, 0})) << b.error();
  ASSERT_TRUE(a.send({0x7F000001, b.local_port()}, "", 0));
  ASSERT_TRUE(a.send({0x7F000001, b.local_port()}, "abc", 3));
  char buf[8];
  UdpEndpoint from;
  // 99 is neither expected length, so the 0 below must have been written by recv.
  size_t n = 99;
  ASSERT_EQ(udp_test_next(b, buf, sizeof buf, &n, &from), UdpRecv::kDatagram);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(from, (UdpEndpoint{0x7F000001, a.local_port()}));
  ASSERT_EQ(udp_test_next(b, buf, sizeof buf, &n, &from), UdpRecv::kDatagram);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(b.recv(buf, sizeof buf, &n, &from), UdpRecv::kNone);
}

}  // namespace
