// Non-blocking IPv4 UDP: the one place that includes the socket headers. The network service
// (runtime/net) sends and receives its frames through it and never waits: a receive with
// nothing queued answers at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An IPv4 address and port in host byte order.
struct UdpEndpoint {
  uint32_t ip = 0;
  uint16_t port = 0;
  bool operator==(const UdpEndpoint&) const = default;
};

// "a.b.c.d:port" or "a.b.c.d" (then default_port); false for anything else, endpoint unchanged.
bool udp_parse_endpoint(const std::string& text, uint16_t default_port, UdpEndpoint* out);
// A list of endpoints separated by commas or blanks; false when any entry is malformed.
bool udp_parse_endpoints(const std::string& text, uint16_t default_port, std::vector<UdpEndpoint>* out);
// "a.b.c.d:port".
std::string udp_endpoint_text(const UdpEndpoint& e);

// An IPv4 network of this host: a broadcast address and its mask, in host byte order.
struct UdpSubnet {
  uint32_t broadcast = 0;
  uint32_t mask = 0;
};
// The networks of the host's IPv4 interfaces that have a broadcast address.
std::vector<UdpSubnet> udp_broadcast_subnets();

// What a receive found.
enum class UdpRecv {
  kDatagram,  // one datagram, of any length (0 included)
  kNone,      // nothing queued
  kError,     // the system refused; error() says why
};

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket() { close(); }
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Binds a non-blocking socket that may send to broadcast addresses; port 0 lets the system
  // choose. False with a reason in error() when the system refuses.
  bool open(const UdpEndpoint& bind);
  void close();
  bool is_open() const { return fd_ >= 0; }
  // The port the socket is bound to (the chosen one for port 0).
  uint16_t local_port() const { return port_; }
  // Sends one datagram; false when the system refuses it (a full send buffer included).
  bool send(const UdpEndpoint& to, const void* data, size_t size);
  // Receives one datagram into data; *length becomes its full length (0 for an empty one,
  // more than cap when it was cut) and *from its sender.
  UdpRecv recv(void* data, size_t cap, size_t* length, UdpEndpoint* from);
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::string error_;
};
