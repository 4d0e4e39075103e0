#include "extract/login_page.h"

#include <array>
#include <string>

#include "text/gbk_text.h"

namespace qw {
namespace {

// Parts of the addresses boards send a visitor to when they want a login.
constexpr std::array<std::string_view, 5> kLoginAddressParts{"action=login", "/login", "signin", "sign-in",
                                                             "sign_in"};
constexpr std::array<std::string_view, 3> kPasswordFields{"type=\"password\"", "type='password'",
                                                          "type=password"};

bool HoldsAny(const std::string& text, const auto& parts) {
  for (const std::string_view part : parts) {
    if (text.find(part) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

bool LooksLikeLoginPage(long status, std::string_view requestUrl, std::string_view finalUrl,
                        std::string_view page) {
  if (status == 401 || status == 403) return true;
  const std::string landed = Lower(finalUrl);
  if (!landed.empty() && landed != Lower(requestUrl) && HoldsAny(landed, kLoginAddressParts)) return true;
  return HoldsAny(Lower(page), kPasswordFields);
}

}  // namespace qw
