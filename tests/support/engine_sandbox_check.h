#pragma once
// Whether the web engine's sandbox can run on this system, as the helpers find it: asked once, of the
// helpers' own check (tests/sandbox/probe_main.cpp). Where the system refuses user namespaces (a chroot, some
// containers), every test that needs the engine is skipped with the helpers' reason, and the one that runs
// the helpers under that refusal shows what the user gets instead. Any other reason the sandbox cannot run
// skips nothing: the tests run and fail with it.

#include <string>

namespace qw::test {

// The helpers' reason (UTF-8) where the system refuses user namespaces; empty where it allows them.
const std::string& UserNamespacesRefused();

// The text a skip gives.
std::string WithoutEngineSandbox();

}  // namespace qw::test

// In a GoogleTest test or its SetUp: skips it where the system refuses user namespaces.
#define QW_SKIP_WITHOUT_ENGINE_SANDBOX() \
  if (!::qw::test::UserNamespacesRefused().empty()) GTEST_SKIP() << ::qw::test::WithoutEngineSandbox()

// In a Qt Test function: skips it likewise.
#define QW_QSKIP_WITHOUT_ENGINE_SANDBOX() \
  if (!::qw::test::UserNamespacesRefused().empty()) QSKIP(::qw::test::WithoutEngineSandbox().c_str())
