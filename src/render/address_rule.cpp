/*
 * Sorts addresses into the classes of AddressClass and applies the page's rule to them.
 * IpAddress::Parse and FromSocket both turn IPv4 into the mapped form ::ffff:a.b.c.d, so
 * ClassifyAddress works on 16 bytes only and sends every IPv4 form to ClassifyV4, which looks at
 * the first two octets. AddressRule's constructor fixes its own addresses and ports once. Allows
 * then lets a public address through on any port, and a local one only when it is among the own
 * addresses and on one of the own ports.
 */
#include "render/address_rule.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "system_sockets.h"

namespace qw {
namespace {

using Bytes = std::array<std::uint8_t, 16>;

bool StartsWith(const Bytes& bytes, std::initializer_list<std::uint8_t> prefix) {
  return std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool AllZero(const Bytes& bytes, std::size_t from, std::size_t to) {
  return std::all_of(bytes.begin() + from, bytes.begin() + to, [](std::uint8_t b) { return b == 0; });
}

// The masks test prefixes on the second octet: 172 with b from 16 to 31 is 172.16/12, 100 with b
// from 64 to 127 is 100.64/10, and 198 with b of 18 or 19 is 198.18/15.
AddressClass ClassifyV4(std::uint8_t a, std::uint8_t b) {
  if (a == 127) return AddressClass::kLoopback;
  if (a == 10 || (a == 172 && (b & 0xF0) == 16) || (a == 192 && b == 168) || (a == 100 && (b & 0xC0) == 64) ||
      (a == 198 && (b & 0xFE) == 18)) {
    return AddressClass::kPrivate;
  }
  if (a == 169 && b == 254) return AddressClass::kLinkLocal;
  // 0/8 "this network", 224/4 multicast, 240/4 reserved and the broadcast address.
  if (a == 0 || a >= 224) return AddressClass::kNever;
  return AddressClass::kPublic;
}

}  // namespace

std::optional<IpAddress> IpAddress::Parse(std::string_view text) {
  // A literal in brackets, as it stands in a URL's host ([::1]), is taken without them.
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  const std::string literal(text);
  IpAddress address;
  in_addr v4{};
  if (::inet_pton(AF_INET, literal.c_str(), &v4) == 1) {
    // Bytes 0 to 9 stay zero from the default, so this is ::ffff: followed by the four bytes in
    // network order.
    address.bytes[10] = address.bytes[11] = 0xFF;
    std::memcpy(address.bytes.data() + 12, &v4, 4);
    return address;
  }
  if (::inet_pton(AF_INET6, literal.c_str(), address.bytes.data()) == 1) return address;
  return std::nullopt;
}

std::optional<IpAddress> IpAddress::FromSocket(const sockaddr& socket) {
  IpAddress address;
  if (socket.sa_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(socket);
    address.bytes[10] = address.bytes[11] = 0xFF;
    std::memcpy(address.bytes.data() + 12, &v4.sin_addr, 4);
    return address;
  }
  if (socket.sa_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(socket);
    std::memcpy(address.bytes.data(), &v6.sin6_addr, 16);
    return address;
  }
  return std::nullopt;
}

AddressClass ClassifyAddress(const IpAddress& address) {
  const Bytes& b = address.bytes;
  // IPv4 carried in IPv6 is judged as the IPv4 address: mapped ::ffff:a.b.c.d, compatible ::a.b.c.d (but
  // not :: and ::1), NAT64 64:ff9b::a.b.c.d and 6to4 2002:aabb:ccdd::.
  if (AllZero(b, 0, 10) && b[10] == 0xFF && b[11] == 0xFF) return ClassifyV4(b[12], b[13]);
  if (AllZero(b, 0, 15)) return b[15] == 1 ? AddressClass::kLoopback : AddressClass::kNever;
  if (AllZero(b, 0, 12)) return ClassifyV4(b[12], b[13]);
  if (StartsWith(b, {0x00, 0x64, 0xFF, 0x9B}) && AllZero(b, 4, 12)) return ClassifyV4(b[12], b[13]);
  // 6to4 carries the IPv4 address in bytes 2 to 5, so 2002:c0a8:: is judged as 192.168 and is
  // private.
  if (StartsWith(b, {0x20, 0x02})) return ClassifyV4(b[2], b[3]);
  if (b[0] == 0xFF) return AddressClass::kNever;
  // This is fe80::/10 when the top two bits of the second byte are 10; the same test with 11 finds
  // fec0::/10 on the next line.
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return AddressClass::kLinkLocal;
  if ((b[0] & 0xFE) == 0xFC || (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0)) return AddressClass::kPrivate;
  // Only the global unicast range 2000::/3 is on the internet.
  if ((b[0] & 0xE0) != 0x20) return AddressClass::kNever;
  return AddressClass::kPublic;
}

AddressRule::AddressRule(std::vector<IpAddress> ownAddresses, int ownPort,
                         std::vector<IpAddress> takenAsPublic)
    : own_(std::move(ownAddresses)), ownPorts_{ownPort}, takenAsPublic_(std::move(takenAsPublic)) {
  // Uses Classify, so an address listed in takenAsPublic also counts as reaching the internet and
  // clears every own address.
  if (std::any_of(own_.begin(), own_.end(),
                  [this](const IpAddress& address) { return Classify(address) == AddressClass::kPublic; })) {
    own_.clear();
  }
  // Lets a site that moves between http and https reach its own host on both ports.
  if (ownPort == 80) ownPorts_.push_back(443);
  if (ownPort == 443) ownPorts_.push_back(80);
}

AddressClass AddressRule::Classify(const IpAddress& address) const {
  if (std::find(takenAsPublic_.begin(), takenAsPublic_.end(), address) != takenAsPublic_.end()) {
    return AddressClass::kPublic;
  }
  return ClassifyAddress(address);
}

bool AddressRule::Allows(const IpAddress& address, int port) const {
  const AddressClass target = Classify(address);
  if (target == AddressClass::kPublic) return true;
  // A local address passes only when it is one of the own addresses and the port is one of the own
  // ports; kNever is refused even then.
  return target != AddressClass::kNever && std::find(own_.begin(), own_.end(), address) != own_.end() &&
         std::find(ownPorts_.begin(), ownPorts_.end(), port) != ownPorts_.end();
}

}  // namespace qw
