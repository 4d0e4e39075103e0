#include "monitor/free_memory.h"

#include <cstdlib>  // defines __GLIBC__ with glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "storage/database.h"

namespace qw {

void ReturnFreeMemory(Connection& main) {
  ReleaseCacheMemory(main);
#if defined(__GLIBC__)
  // glibc keeps freed memory in its heaps, one per thread that allocated, for the process's life.
  malloc_trim(0);
#endif
}

void ShareAllocatorHeaps() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace qw
