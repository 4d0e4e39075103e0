#pragma once
// The HTML parser's memory under a budget. The parser is C and cannot be told to stop; past the budget an
// allocation jumps back to where the parse began (`overrun`, set by the caller), and the arena frees
// everything the parser held when it goes. No C++ frame lies between the two, so nothing is left half
// destroyed.
//
// A parse asks for millions of small blocks (nodes, attributes, growing buffers) and gives most of them back
// again: small blocks are cut from large chunks and kept by size for reuse, so that neither the C library's
// bookkeeping nor its frees are paid per block, and the whole tree goes at once with the arena.

#include <csetjmp>
#include <cstddef>

namespace qw::propose {

class ParserArena {
 public:
  explicit ParserArena(std::size_t budget) : budget_(budget) {}
  ParserArena(const ParserArena&) = delete;
  ParserArena& operator=(const ParserArena&) = delete;
  ~ParserArena();

  // The parser's allocator and deallocator; `self` is the arena.
  static void* Allocate(void* self, std::size_t size) { return static_cast<ParserArena*>(self)->Take(size); }
  static void Release(void* self, void* block) { static_cast<ParserArena*>(self)->Give(block); }

  std::jmp_buf overrun;

 private:
  // Blocks up to this size come from the chunks, each size rounded up to a whole number of kGrain bytes.
  static constexpr std::size_t kGrain = sizeof(void*);
  static constexpr std::size_t kLargestSmall = 1024;
  static constexpr std::size_t kClasses = kLargestSmall / kGrain + 1;

  struct Large;
  struct FreeBlock {
    FreeBlock* next;
  };

  void* Take(std::size_t size);
  void Give(void* memory);
  void* TakeSmall(std::size_t size);
  void* TakeLarge(std::size_t size);

  std::size_t budget_;
  std::size_t live_ = 0;   // what the parser holds, as it asked for it
  std::size_t taken_ = 0;  // everything it ever asked for
  FreeBlock* free_[kClasses] = {};
  void* chunks_ = nullptr;  // each chunk starts with the address of the one before
  char* cursor_ = nullptr;
  char* chunkEnd_ = nullptr;
  Large* large_ = nullptr;
};

}  // namespace qw::propose
