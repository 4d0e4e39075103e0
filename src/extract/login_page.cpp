#include "extract/login_page.h"

#include <array>
#include <string_view>

#include "text/gbk_text.h"

namespace qw {
namespace {

// Parts of the addresses boards send a visitor to when they want a login.
constexpr std::array<std::string_view, 5> kLoginAddressParts{"action=login", "/login", "signin", "sign-in",
                                                             "sign_in"};
constexpr std::array<std::string_view, 3> kPasswordFields{"type=\"password\"", "type='password'",
                                                          "type=password"};

// Whether the text holds any of the parts, letters compared without regard to case.
bool HoldsAny(std::string_view text, const auto& parts) {
  for (const std::string_view part : parts) {
    if (Find(text, part, 1, true) != kNotFound) return true;
  }
  return false;
}

}  // namespace

bool LooksLikeLoginPage(long status, std::string_view requestUrl, std::string_view finalUrl,
                        std::string_view page) {
  if (status == 401 || status == 403) return true;
  if (!finalUrl.empty() && Lower(finalUrl) != Lower(requestUrl) && HoldsAny(finalUrl, kLoginAddressParts))
    return true;
  return HoldsAny(page, kPasswordFields);
}

}  // namespace qw
