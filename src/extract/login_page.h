#pragma once
// Whether the page a scheme got in place of its list looks like its site asking for a login: the sign that a
// scheme's cookie has stopped opening the page (the login behind it expired).

#include <string_view>

namespace qw {

// An answer 401 or 403, a redirect that ended on a login address (member.php?mod=logging&action=login,
// /login, signin), or a page (GBK or ASCII text) holding a password field.
bool LooksLikeLoginPage(long status, std::string_view requestUrl, std::string_view finalUrl,
                        std::string_view page);

}  // namespace qw
