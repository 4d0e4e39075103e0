#include "schemes/scheme_file_load.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "system/files.h"
#include "text/encoding.h"

namespace qw {
namespace {

// How much is read between two looks at the stop.
constexpr std::size_t kPiece = 1u << 20;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) CloseFile(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

std::error_code LastSystemError() { return {errno, std::system_category()}; }

}  // namespace

SchemeFileLoad LoadSchemeFile(const std::filesystem::path& path, const SchemeFileReading& reading) {
  SchemeFileLoad load;
  // Without O_NONBLOCK, opening a pipe waits until someone writes to it.
  const Descriptor file(OpenFile(path, kOpenRead | kOpenNoWait));
  if (file.Get() < 0) {
    load.readError = LastSystemError();
    return load;
  }
  const std::optional<FileFacts> status = FactsOf(file.Get());
  if (!status) {
    load.readError = LastSystemError();
    return load;
  }
  if (!status->regular) {
    load.notAFile = true;
    return load;
  }

  std::string bytes;
  const std::size_t wanted = std::min<std::size_t>(
      kSchemeFileLimit + 1, static_cast<std::size_t>(std::min<std::uint64_t>(status->size, kSchemeFileLimit)) + 1);
  bytes.reserve(wanted);
  while (bytes.size() <= kSchemeFileLimit) {
    if (reading.stop.stop_requested()) {
      load.contents = {{}, Utf8ToGbk("已取消"), true};
      return load;
    }
    const std::size_t had = bytes.size();
    const std::size_t piece = std::min(kPiece, kSchemeFileLimit + 1 - had);
    bytes.resize(had + piece);
    const long long got = ReadFile(file.Get(), bytes.data() + had, piece);
    if (got < 0) {
      load.readError = LastSystemError();
      return load;
    }
    bytes.resize(had + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  load.contents = ReadSchemeFile(bytes, reading);
  return load;
}

}  // namespace qw
