#pragma once
// What the tests may change in a helper, through its environment: which loopback addresses count as the
// internet (tests may use loopback addresses only) and a script that drives the login window. Only the
// helpers built for the tests read them; the helpers the program runs are built without, so nothing in the
// environment the program hands its helpers opens loopback to a page or runs a script in a login page.

#include <QString>
#include <vector>

#include "render/address_rule.h"

namespace qw::browser {

// QUILLWATCH_TEST_PUBLIC_ADDRESSES: a comma-separated list of address literals the guard takes as public;
// entries that are not address literals are left out. Empty in the program's helpers.
std::vector<IpAddress> AddressesTakenAsPublic();

// QUILLWATCH_LOGIN_TEST_SCRIPT: run in the login page whenever a load finishes, a true result standing for
// 完成. Empty in the program's helpers.
QString LoginTestScript();

}  // namespace qw::browser
