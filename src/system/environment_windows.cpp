#include <stdlib.h>

#include "system/environment.h"

namespace qw {

void SetEnvironment(const char* name, const char* value) { _putenv_s(name, value); }

// An empty value removes the variable.
void ClearEnvironment(const char* name) { _putenv_s(name, ""); }

}  // namespace qw
