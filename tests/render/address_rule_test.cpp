#include "render/address_rule.h"
#include "system/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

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

TEST(AddressRuleTest, APageReachesTheInternetAndItsOwnClassOnly) {
  const struct {
    std::vector<const char*> own;
    std::vector<const char*> allowed;
    std::vector<const char*> refused;
  } cases[] = {
      {{"8.8.8.8"},
       {"1.1.1.1", "2001:db8::1"},
       {"127.0.0.1", "::1", "192.168.1.1", "169.254.1.1", "0.0.0.0"}},
      {{"192.168.1.1"}, {"192.168.1.7", "10.0.0.1", "1.1.1.1"}, {"127.0.0.1", "169.254.1.1", "224.0.0.1"}},
      {{"127.0.0.1"}, {"127.0.0.9", "::1", "1.1.1.1"}, {"192.168.1.1", "fe80::1"}},
      // A host that answers with a public and a private address is public: it cannot open the user's network.
      {{"192.168.1.1", "8.8.8.8"}, {"1.1.1.1"}, {"192.168.1.7", "127.0.0.1"}},
      // Nothing resolved: public.
      {{}, {"1.1.1.1"}, {"127.0.0.1"}},
  };
  for (const auto& c : cases) {
    std::vector<IpAddress> own;
    for (const char* address : c.own) own.push_back(Ip(address));
    const AddressRule rule(own);
    for (const char* address : c.allowed) EXPECT_TRUE(rule.Allows(Ip(address))) << address;
    for (const char* address : c.refused) EXPECT_FALSE(rule.Allows(Ip(address))) << address;
  }
}

TEST(AddressRuleTest, TheTestsSeamTakesTheListedAddressesAsPublic) {
  SetEnvironment(kTestPublicAddressesVariable, "127.0.0.2,not an address,127.0.0.4");
  const std::vector<IpAddress> listed = TestPublicAddresses();
  ClearEnvironment(kTestPublicAddressesVariable);
  ASSERT_EQ(listed, (std::vector<IpAddress>{Ip("127.0.0.2"), Ip("127.0.0.4")}));
  EXPECT_TRUE(TestPublicAddresses().empty());

  const AddressRule rule({Ip("127.0.0.2")}, listed);
  EXPECT_EQ(rule.OwnClass(), AddressClass::kPublic);
  EXPECT_TRUE(rule.Allows(Ip("127.0.0.4")));
  EXPECT_FALSE(rule.Allows(Ip("127.0.0.3")));
}

}  // namespace
}  // namespace qw
