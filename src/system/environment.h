#pragma once
// The process's environment, which the programs it starts inherit.

namespace qw {

// Sets name to value (ASCII both), replacing what was there; removes name.
void SetEnvironment(const char* name, const char* value);
void ClearEnvironment(const char* name);

}  // namespace qw
