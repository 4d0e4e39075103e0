#include "render/address_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qw {
namespace {

IpAddress Ip(const char* text) {
  const std::optional<IpAddress> address = IpAddress::Parse(text);
  EXPECT_TRUE(address) << text;
  return address.value_or(IpAddress{});
}

TEST(AddressRuleTest, AddressesFallIntoTheirClasses) {
  const struct {
    const char* address;
    AddressClass expected;
  } cases[] = {
      {"8.8.8.8", AddressClass::kPublic},
      {"2001:4860::8888", AddressClass::kPublic},
      {"127.0.0.1", AddressClass::kLoopback},
      {"127.255.0.9", AddressClass::kLoopback},
      {"::1", AddressClass::kLoopback},
      {"::ffff:127.0.0.3", AddressClass::kLoopback},
      {"::127.0.0.3", AddressClass::kLoopback},
      {"64:ff9b::c0a8:101", AddressClass::kPrivate},
      {"2002:c0a8:101::1", AddressClass::kPrivate},
      {"10.1.2.3", AddressClass::kPrivate},
      {"172.16.0.1", AddressClass::kPrivate},
      {"172.31.255.255", AddressClass::kPrivate},
      {"172.32.0.1", AddressClass::kPublic},
      {"192.168.1.1", AddressClass::kPrivate},
      {"100.64.0.1", AddressClass::kPrivate},
      {"100.128.0.1", AddressClass::kPublic},
      {"fd12:3456::1", AddressClass::kPrivate},
      {"fc00::1", AddressClass::kPrivate},
      {"169.254.169.254", AddressClass::kLinkLocal},
      {"fe80::1", AddressClass::kLinkLocal},
      {"0.0.0.0", AddressClass::kNever},
      {"::", AddressClass::kNever},
      {"224.0.0.1", AddressClass::kNever},
      {"255.255.255.255", AddressClass::kNever},
      {"ff02::1", AddressClass::kNever},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyAddress(Ip(c.address)), c.expected) << c.address;
  EXPECT_FALSE(IpAddress::Parse("localhost"));
  EXPECT_FALSE(IpAddress::Parse("127.1"));
}

TEST(AddressRuleTest, APageReachesTheInternetAndItsOwnLocalServiceOnly) {
  using Reach = std::pair<const char*, int>;
  const struct {
    std::vector<const char*> own;
    int port;
    std::vector<Reach> allowed;
    std::vector<Reach> refused;
    std::vector<const char*> takenAsPublic = {};
  } cases[] = {
      {{"8.8.8.8"},
       80,
       {{"1.1.1.1", 22}, {"2001:db8::1", 80}, {"8.8.8.8", 8080}},
       {{"127.0.0.1", 80}, {"::1", 80}, {"192.168.1.1", 80}, {"169.254.169.254", 80}, {"0.0.0.0", 80}}},
      // A board on the LAN: its own address on its own port, and not its neighbours or its other services.
      {{"192.168.1.1"},
       8080,
       {{"192.168.1.1", 8080}, {"1.1.1.1", 443}},
       {{"192.168.1.1", 8081},
        {"192.168.1.7", 8080},
        {"10.0.0.1", 8080},
        {"127.0.0.1", 8080},
        {"224.0.0.1", 8080}}},
      // On this machine: not another port of it, nor another spelling of loopback.
      {{"127.0.0.1"},
       18080,
       {{"127.0.0.1", 18080}, {"::ffff:127.0.0.1", 18080}},
       {{"127.0.0.1", 18081}, {"::1", 18080}, {"127.0.0.9", 18080}, {"::127.0.0.1", 18080}}},
      // http and https of one site are one service.
      {{"192.168.1.1"}, 80, {{"192.168.1.1", 80}, {"192.168.1.1", 443}}, {{"192.168.1.1", 8080}}},
      {{"192.168.1.1"}, 443, {{"192.168.1.1", 80}}, {{"192.168.1.1", 8443}}},
      {{"fd00::5"}, 80, {{"fd00::5", 80}}, {{"fd00::6", 80}, {"fe80::1", 80}}},
      // localhost answers with both loopback addresses.
      {{"127.0.0.1", "::1"}, 3000, {{"127.0.0.1", 3000}, {"::1", 3000}}, {{"127.0.0.2", 3000}}},
      // A host that answers with a public and a private address opens nothing local: the name could lead a
      // page from the internet to the user's network.
      {{"192.168.1.1", "8.8.8.8"}, 80, {{"1.1.1.1", 80}}, {{"192.168.1.1", 80}, {"127.0.0.1", 80}}},
      // Nothing resolved, or nothing that names one host: the internet only.
      {{}, 80, {{"1.1.1.1", 80}}, {{"127.0.0.1", 80}}},
      {{"0.0.0.0"}, 80, {}, {{"0.0.0.0", 80}}},
      // The tests' seam: listed addresses count as public wherever they appear.
      {{"127.0.0.2"}, 80, {{"127.0.0.4", 9}}, {{"127.0.0.3", 80}}, {"127.0.0.2", "127.0.0.4"}},
  };
  for (const auto& c : cases) {
    std::vector<IpAddress> own;
    for (const char* address : c.own) own.push_back(Ip(address));
    std::vector<IpAddress> takenAsPublic;
    for (const char* address : c.takenAsPublic) takenAsPublic.push_back(Ip(address));
    const AddressRule rule(own, c.port, takenAsPublic);
    const std::string page =
        (c.own.empty() ? std::string("-") : c.own.front()) + ":" + std::to_string(c.port);
    for (const auto& [address, port] : c.allowed)
      EXPECT_TRUE(rule.Allows(Ip(address), port)) << page << " " << address << ":" << port;
    for (const auto& [address, port] : c.refused)
      EXPECT_FALSE(rule.Allows(Ip(address), port)) << page << " " << address << ":" << port;
  }
}

}  // namespace
}  // namespace qw
