#include "propose/parser_arena.h"

#include <cstdlib>

namespace qw::propose {
namespace {

// Every block is preceded by the size the parser asked for, in the word before it. Blocks are aligned to a
// word: the parser's structures hold pointers and integers, never anything wider, and at millions of live
// blocks each byte of header or rounding is megabytes.
constexpr std::size_t kHeader = sizeof(std::size_t);
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

std::size_t& SizeOf(void* block) { return static_cast<std::size_t*>(block)[-1]; }

// The size class of a small block: how many grains it spans, one at least.
std::size_t Grains(std::size_t size, std::size_t grain) { return size == 0 ? 1 : (size + grain - 1) / grain; }

}  // namespace

// A large block's links, before its header: these blocks are freed one by one.
struct ParserArena::Large {
  Large* prev;
  Large* next;
};

ParserArena::~ParserArena() {
  while (chunks_ != nullptr) {
    void* before = *static_cast<void**>(chunks_);
    std::free(chunks_);
    chunks_ = before;
  }
  while (large_ != nullptr) {
    Large* next = large_->next;
    std::free(large_);
    large_ = next;
  }
}

void* ParserArena::Take(std::size_t size) {
  // The work of a parse is bounded with its memory: everything it ever asked for counts, three times over
  // what it may hold at once.
  if (size > budget_ - live_ || size > 3 * budget_ - taken_) std::longjmp(overrun, 1);
  void* block = size <= kLargestSmall ? TakeSmall(size) : TakeLarge(size);
  SizeOf(block) = size;
  live_ += size;
  taken_ += size;
  return block;
}

void* ParserArena::TakeSmall(std::size_t size) {
  const std::size_t grains = Grains(size, kGrain);
  if (FreeBlock* reused = free_[grains]; reused != nullptr) {
    free_[grains] = reused->next;
    return reused;
  }
  const std::size_t bytes = kHeader + grains * kGrain;
  if (cursor_ == nullptr || static_cast<std::size_t>(chunkEnd_ - cursor_) < bytes) {
    char* chunk = static_cast<char*>(std::malloc(kChunkBytes));
    if (chunk == nullptr) std::longjmp(overrun, 1);
    *reinterpret_cast<void**>(chunk) = chunks_;
    chunks_ = chunk;
    cursor_ = chunk + kHeader;  // the first word holds the link
    chunkEnd_ = chunk + kChunkBytes;
  }
  void* block = cursor_ + kHeader;
  cursor_ += bytes;
  return block;
}

void* ParserArena::TakeLarge(std::size_t size) {
  auto* links = static_cast<Large*>(std::malloc(sizeof(Large) + kHeader + size));
  if (links == nullptr) std::longjmp(overrun, 1);
  links->prev = nullptr;
  links->next = large_;
  if (large_ != nullptr) large_->prev = links;
  large_ = links;
  return reinterpret_cast<char*>(links) + sizeof(Large) + kHeader;
}

void ParserArena::Give(void* memory) {
  if (memory == nullptr) return;
  const std::size_t size = SizeOf(memory);
  live_ -= size;
  if (size <= kLargestSmall) {
    const std::size_t grains = Grains(size, kGrain);
    auto* block = static_cast<FreeBlock*>(memory);
    block->next = free_[grains];
    free_[grains] = block;
    return;
  }
  auto* links = reinterpret_cast<Large*>(static_cast<char*>(memory) - kHeader - sizeof(Large));
  if (links->prev != nullptr) links->prev->next = links->next;
  if (links->next != nullptr) links->next->prev = links->prev;
  if (large_ == links) large_ = links->next;
  std::free(links);
}

}  // namespace qw::propose
