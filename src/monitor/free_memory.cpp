#include "monitor/free_memory.h"

#include "storage/database.h"
#include "system/heap.h"

namespace qw {

void ReturnFreeMemory(Connection& main) {
  ReleaseCacheMemory(main);
  TrimHeap();
}

void ShareAllocatorHeaps() { ShareHeaps(); }

}  // namespace qw
