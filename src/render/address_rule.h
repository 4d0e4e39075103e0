#pragma once
// Which network addresses a rendered page may reach. A page from the internet reaches the internet only:
// never this machine (loopback), the user's own network (private ranges, link-local) or addresses that name
// no one host (unspecified, multicast, broadcast, reserved). A page whose own address is itself on this
// machine or on the user's network (a board on the home server, a router's list) may reach that same class of
// address, and the internet, but no other.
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
#include <string>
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

// The environment variable that tests alone set: a comma-separated list of addresses taken as public,
// so that tests, which may use loopback addresses only, can play a page from the internet on 127.0.0.2.
inline constexpr char kTestPublicAddressesVariable[] = "QUILLWATCH_TEST_PUBLIC_ADDRESSES";

class AddressRule {
 public:
  // The rule for a page whose own host resolved to ownAddresses. The page's own class is that of its
  // addresses when they all share one class; a host with addresses of several classes is taken as public.
  // Addresses in takenAsPublic count as public wherever they appear (the tests' seam).
  AddressRule(const std::vector<IpAddress>& ownAddresses, std::vector<IpAddress> takenAsPublic = {});

  AddressClass Classify(const IpAddress& address) const;
  bool Allows(const IpAddress& address) const;
  AddressClass OwnClass() const { return own_; }

 private:
  std::vector<IpAddress> takenAsPublic_;
  AddressClass own_ = AddressClass::kPublic;
};

// The addresses listed in kTestPublicAddressesVariable; empty when it is unset. Entries that are not address
// literals are left out.
std::vector<IpAddress> TestPublicAddresses();

}  // namespace qw
