#include <stdlib.h>

#include "system/environment.h"

namespace qw {

void SetEnvironment(const char* name, const char* value) { setenv(name, value, 1); }

void ClearEnvironment(const char* name) { unsetenv(name); }

}  // namespace qw
