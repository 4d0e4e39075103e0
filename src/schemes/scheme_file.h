#pragma once
// The scheme file (.qwscheme.json): schemes shared between people and databases, as UTF-8 JSON.
//
//   {"format": "quillwatch-schemes", "version": 1, "schemes": [{"name": ..., "category": ..., ...}, ...]}
//
// Every text of a scheme arrives byte for byte: a text is written only when its GBK bytes have a UTF-8 form
// that converts back to the same bytes, and read only when it has a GBK form. The same schemes always give
// the same file, so a file can be compared, kept under version control and exported again unchanged.

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "schemes/scheme_record.h"

namespace qw {

// The version this program writes and the newest it reads.
inline constexpr int kSchemeFileVersion = 1;
// Files larger than this are no scheme file a person made; reading one is refused before parsing.
inline constexpr std::size_t kSchemeFileLimit = 16u << 20;

// What a file may hold, checked as it is read and before anything is built from it, so that reading a file
// costs time and memory in proportion to its size whatever its shape: how deep lists and objects nest (a
// scheme file needs four levels), how many schemes it holds, and how many keys and values one scheme has.
inline constexpr int kSchemeFileDepthLimit = 16;
inline constexpr std::size_t kSchemeFileSchemeLimit = 20000;
inline constexpr std::size_t kSchemeValueLimit = 10000;
// The longest text, as the file writes it (escapes included): the parser holds a text whole, twice over,
// before any of it can be looked at, so a longer one is refused by a scan of the bytes before parsing.
inline constexpr std::size_t kSchemeTextLimit = 1u << 20;

struct SchemeFileText {
  std::string text;   // the file's bytes
  std::string error;  // GBK; empty on success
};

// The file for these schemes, in order. The cookie is written only with withCookie. Fails, naming the scheme
// and the field, when a text has no exact UTF-8 form (bytes the database holds that are no GBK character).
SchemeFileText WriteSchemeFile(const std::vector<SchemeRecord>& schemes, bool withCookie);

struct SchemeFileContents {
  std::vector<SchemeRecord> schemes;
  std::string error;       // GBK; empty on success
  bool cancelled = false;  // the reading was stopped (the error says so)
};

// How a reader on a worker thread is followed: a stop ends the reading within a few thousand values, and
// progress receives how far it has come, in percent of the bytes, about every MiB.
struct SchemeFileReading {
  std::stop_token stop;
  std::function<void(int percent)> progress;
};

// The schemes of a file, checked whole: a file that is not JSON or not a scheme file, of a newer version,
// a scheme with a missing field, a text with no GBK form, an expression that does not compile or an index
// that is not a number is refused with one message that names the scheme and the field, and gives no schemes.
SchemeFileContents ReadSchemeFile(std::string_view bytes, const SchemeFileReading& reading = {});

}  // namespace qw
