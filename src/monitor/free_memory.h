#pragma once
// Giving the system back what a round no longer holds: a monitor waits most of its life between rounds, and
// what a round over 2,000 pages took and freed again would otherwise stay in the process until the next one.

namespace qw {

class Connection;

// The database's cache pages (taken again as the next round reads) and the freed memory the allocator
// keeps; for the start of a long wait.
void ReturnFreeMemory(Connection& main);

// For a program that monitors and little else, called before its first thread starts: the allocator keeps
// two heaps for all threads, not one for each thread that ever allocated (a round's fetches start many),
// each holding what it once took.
void ShareAllocatorHeaps();

}  // namespace qw
