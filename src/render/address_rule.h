#pragma once
// Which network addresses a rendered page may reach. A page reaches the internet, and beside it only its own
// service: the addresses its own host resolved to, on its own port. Everything else on this machine
// (loopback), on the user's own network (private ranges, link-local) and every address that names no one host
// (unspecified, multicast, broadcast, reserved) is refused, so a page from the internet gets nothing from the
// user's machine or network, and a board on the home server gets nothing from the router or the programs
// beside it.
//
// The rule decides on addresses, never on names: the caller resolves a name, asks about each address, and
// connects to exactly an address the rule allowed, so a name that answers differently the next time (DNS
// rebinding) cannot pass.
//
// Private here is 10/8, 172.16/12, 192.168/16, the shared address space 100.64/10 (carrier-grade NAT, and the
// range mesh VPNs give the user's own devices), 198.18/15 (benchmarking), fc00::/7 and the old site-local
// fec0::/10. IPv4 inside IPv6 (mapped ::ffff:0:0/96, compatible ::/96, NAT64 64:ff9b::/96, 6to4 2002::/16) is
// judged by the IPv4 address it carries.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

struct sockaddr;

namespace qw {

// An IPv4 or IPv6 address; IPv4 is kept as its IPv4-mapped IPv6 form.
struct IpAddress {
  std::array<std::uint8_t, 16> bytes{};

  // From a literal ("192.168.1.1", "::1"); nothing for anything else, names included.
  static std::optional<IpAddress> Parse(std::string_view text);
  // From an AF_INET or AF_INET6 socket address; nothing for other families.
  static std::optional<IpAddress> FromSocket(const sockaddr& address);
  bool operator==(const IpAddress&) const = default;
};

enum class AddressClass {
  kPublic,
  kLoopback,
  kPrivate,
  kLinkLocal,
  // Unspecified, multicast, broadcast and reserved: no page reaches these.
  kNever,
};

AddressClass ClassifyAddress(const IpAddress& address);

class AddressRule {
 public:
  // The rule for a page whose own host resolved to ownAddresses and which is served on ownPort. When none of
  // them is on the internet (a board on the home server), they are open to the page on ownPort, and where
  // that is 80 or 443 on the other of the two as well (a site that moves between http and https). A host
  // that also resolves to the internet opens nothing local: its name could lead a page from the internet to
  // the user's network. Addresses in takenAsPublic count as public wherever they appear (the tests' seam,
  // browser/test_seams.h).
  AddressRule(std::vector<IpAddress> ownAddresses, int ownPort, std::vector<IpAddress> takenAsPublic = {});

  bool Allows(const IpAddress& address, int port) const;

 private:
  AddressClass Classify(const IpAddress& address) const;

  std::vector<IpAddress> own_;
  std::vector<int> ownPorts_;
  std::vector<IpAddress> takenAsPublic_;
};

}  // namespace qw
