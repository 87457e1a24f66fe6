/*
 * Converts between text, host-order endpoints and the system's network-order addresses, and wraps
 * one datagram socket. Parsers write their result only on success, so a caller's previous value
 * survives bad input. A UdpSocket has to be opened before send() or recv() can reach the system;
 * failed system calls there leave their reason in error_, while calls on a closed socket fail
 * without changing it.
 */
#include "runtime/platform/udp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in to_sockaddr(const UdpEndpoint& e) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(e.ip);
  a.sin_port = htons(e.port);
  return a;
}

}  // namespace

bool udp_parse_endpoint(const std::string& text, uint16_t default_port, UdpEndpoint* out) {
  const size_t colon = text.find(':');
  // Without a colon the position is npos, and substr then takes the whole text as the host.
  const std::string host = text.substr(0, colon);
  in_addr addr{};
  if (host.empty() || inet_pton(AF_INET, host.c_str(), &addr) != 1) return false;
  uint16_t port = default_port;
  if (colon != std::string::npos) {
    const std::string digits = text.substr(colon + 1);
    // Digits only, because stoul would accept signs and leading blanks and throw on letters. Five
    // digits cannot overflow it, but "70000" still gets through here and is refused by the range
    // test.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    const unsigned long value = std::stoul(digits);
    if (value > 65535) return false;
    port = static_cast<uint16_t>(value);
  }
  out->ip = ntohl(addr.s_addr);
  out->port = port;
  return true;
}

bool udp_parse_endpoints(const std::string& text, uint16_t default_port, std::vector<UdpEndpoint>* out) {
  std::vector<UdpEndpoint> list;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find_first_of(", \t", at);
    const std::string item = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!item.empty()) {
      UdpEndpoint e;
      if (!udp_parse_endpoint(item, default_port, &e)) return false;
      list.push_back(e);
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  *out = std::move(list);
  return true;
}

std::string udp_endpoint_text(const UdpEndpoint& e) {
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", e.ip >> 24, (e.ip >> 16) & 0xFF, (e.ip >> 8) & 0xFF, e.ip & 0xFF,
                e.port);
  return text;
}

std::vector<UdpSubnet> udp_broadcast_subnets() {
  std::vector<UdpSubnet> list;
  ifaddrs* all = nullptr;
  if (::getifaddrs(&all) != 0) return list;
  for (const ifaddrs* i = all; i; i = i->ifa_next) {
    // getifaddrs lists one entry per interface address, and the address pointer is null for an
    // interface without one.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_netmask) continue;
    if (!(i->ifa_flags & IFF_BROADCAST) || !i->ifa_broadaddr) continue;
    UdpSubnet n;
    n.broadcast = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr);
    n.mask = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
    list.push_back(n);
  }
  ::freeifaddrs(all);
  return list;
}

bool UdpSocket::open(const UdpEndpoint& bind_to) {
  // Reopening drops the old socket first, so a failed open leaves this one closed rather than on
  // its former port.
  close();
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error_ = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  const sockaddr_in a = to_sockaddr(bind_to);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    error_ = "bind " + udp_endpoint_text(bind_to) + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  // Asks the system for the port, since a bind to port 0 leaves the choice to it.
  sockaddr_in bound{};
  socklen_t len = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
  fd_ = fd;
  port_ = ntohs(bound.sin_port);
  error_.clear();
  return true;
}

void UdpSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  // Forgetting the descriptor makes a second close() harmless, including the one from the
  // destructor.
  fd_ = -1;
  port_ = 0;
}

bool UdpSocket::send(const UdpEndpoint& to, const void* data, size_t size) {
  if (fd_ < 0) return false;
  const sockaddr_in a = to_sockaddr(to);
  const ssize_t n = ::sendto(fd_, data, size, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  if (n < 0) error_ = std::string("send to ") + udp_endpoint_text(to) + ": " + std::strerror(errno);
  return n == static_cast<ssize_t>(size);
}

UdpRecv UdpSocket::recv(void* data, size_t cap, size_t* length, UdpEndpoint* from) {
  *length = 0;
  if (fd_ < 0) return UdpRecv::kError;
  for (;;) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // MSG_TRUNC makes the result the datagram's real length: 1500 bytes read with a cap of 1000
    // give 1500, though only 1000 are in data. Callers must compare the length with cap before
    // using it.
    const ssize_t n = ::recvfrom(fd_, data, cap, MSG_DONTWAIT | MSG_TRUNC, reinterpret_cast<sockaddr*>(&a), &len);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A refused earlier send (no listener on a peer's port) is reported here on Linux: it
      // says nothing about what is queued.
      if (errno == ECONNREFUSED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return UdpRecv::kNone;
      error_ = std::string("receive: ") + std::strerror(errno);
      return UdpRecv::kError;
    }
    if (from) {
      from->ip = ntohl(a.sin_addr.s_addr);
      from->port = ntohs(a.sin_port);
    }
    // An empty datagram is a datagram too: whoever reads counts it like any other.
    *length = static_cast<size_t>(n);
    return UdpRecv::kDatagram;
  }
}
