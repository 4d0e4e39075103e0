/*
 * With QW_TEST_SEAMS defined, both settings are read from the environment; without it, both come
 * back empty whatever the environment holds.
 */
#include "browser/test_seams.h"

#include <cstdlib>
#include <string_view>

namespace qw::browser {

// QW_TEST_SEAMS is defined for the helpers the tests build for themselves, and for no other.
#ifdef QW_TEST_SEAMS

std::vector<IpAddress> AddressesTakenAsPublic() {
  std::vector<IpAddress> addresses;
  const char* listed = std::getenv("QUILLWATCH_TEST_PUBLIC_ADDRESSES");
  if (listed == nullptr) return addresses;
  std::string_view rest(listed);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    if (const std::optional<IpAddress> address = IpAddress::Parse(rest.substr(0, comma))) {
      addresses.push_back(*address);
    }
    // Without a further comma the rest is emptied, which ends the loop.
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return addresses;
}

QString LoginTestScript() { return qEnvironmentVariable("QUILLWATCH_LOGIN_TEST_SCRIPT"); }

#else

std::vector<IpAddress> AddressesTakenAsPublic() { return {}; }

QString LoginTestScript() { return {}; }

#endif

}  // namespace qw::browser
