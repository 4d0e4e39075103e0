#pragma once
// The C library's allocator, told how a monitor uses it: most of its life waiting between rounds.

namespace qw {

// Gives the system back the freed memory the allocator keeps (glibc keeps it in its heaps, one per thread that
// allocated, for the process's life).
void TrimHeap();

// Called before the program's first thread starts: the allocator keeps two heaps for all threads, not one for
// each thread that ever allocated (a round's fetches start many), each holding what it once took.
void ShareHeaps();

}  // namespace qw
