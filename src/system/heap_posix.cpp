#include <cstdlib>  // defines __GLIBC__ with glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "system/heap.h"

namespace qw {

// Another C library keeps its own ways, which need no telling here.
void TrimHeap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void ShareHeaps() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace qw
