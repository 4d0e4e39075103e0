#include <stdlib.h>

#include "system/environment.h"

namespace qw {

void SetEnvironment(const char* name, const char* value) { _putenv_s(name, value); }

}  // namespace qw
