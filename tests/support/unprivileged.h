#pragma once
// Runs a test case as a user whom file permissions bind. Root reads and writes whatever the mode bits say, so
// a case about an unreadable file or a read-only directory shows nothing when the tests run as root (as they
// do in CI). There the case runs in a child process that has dropped to the user and group nobody; for any
// other user it runs in the test's own process. Windows has no such user, and its files no such modes: there the
// case is skipped.

#include <filesystem>
#include <functional>

namespace qw::test {

// Calls body with a fresh directory the unprivileged user owns. The body reports through gtest's assertions
// as usual: in the child failures print as they happen, and the child's exit status carries whether any
// failed back to the test; a skip in the body skips the test, with the body's reason. prepare, when given,
// runs first in the test's own process as the test's own user (root leaves files the body cannot open);
// what it opens stays open in the body.
void RunUnprivileged(const std::function<void(const std::filesystem::path& dir)>& body,
                     const std::function<void(const std::filesystem::path& dir)>& prepare = {});

}  // namespace qw::test
