#include <malloc.h>
#include <windows.h>

#include "system/heap.h"

namespace qw {

// The C runtime's heap, and the process heap the system's own calls allocate from, give back their free
// pages.
void TrimHeap() {
  _heapmin();
  HeapCompact(GetProcessHeap(), 0);
}

// All threads share the C runtime's one heap already.
void ShareHeaps() {}

}  // namespace qw
