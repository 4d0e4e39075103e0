#pragma once
// The shape that the addresses of a list's articles share: the parts every address writes the same, and the
// parts that differ from one article to the next. The differing parts become the expression's groups and the
// template's "[n]" keys; the shared ones are written out.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qw::propose {

struct AddressPart {
  enum Kind { kFixed, kNumber, kWord };
  Kind kind = kFixed;
  std::string text;  // a fixed part's bytes as the page writes them
  // A varying part's bytes in each address, in the order of the addresses given.
  std::vector<std::string> values;
  bool date = false;  // a year, or a month or day after one
};

// The parts of the addresses (as the page writes them, "&amp;" and all), or nothing when they share no shape.
// Numbers that look like dates are varying parts even where every address has the same one today, since the
// next article's address will not.
std::vector<AddressPart> AddressShape(const std::vector<std::string_view>& addresses);

// The address text with "&amp;" written as "&" and every numeric reference to a printable ASCII character
// ("&#038;", "&#x3D;") as that character, as a browser reads it.
std::string DecodeAmpersands(std::string_view text);

// Ids from here on are too near the 32-bit limit that monitoring reads them within.
inline constexpr std::int64_t kHighestArticleId = 2'000'000'000;

// How the ids of a list run down it.
enum class IdOrder {
  kFalling,         // more often falling than rising: newest first
  kRising,          // more often rising: oldest first, as its dates say
  kSteadilyRising,  // rising nine steps in ten at least: oldest first by the ids alone
  kChapters,        // rising, where the titles count up too: numbered chapters, 1, 2, 3 ... allowed
};

// The index of the varying number that names each article, if there is one: distinct in every address, read
// as a positive number below kHighestArticleId, running down the list as `order` says, and, but for
// chapters, not the rows' positions (1, 2, 3 ... or from 0, down the list). -1 when none does.
int ArticleIdPart(const std::vector<AddressPart>& parts, IdOrder order);

}  // namespace qw::propose
