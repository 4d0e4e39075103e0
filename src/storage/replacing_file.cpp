#include "storage/replacing_file.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "system/files.h"
#include "text/encoding.h"

namespace qw {
namespace {

// A name no other writer in this folder uses: hidden, and carrying the process id and a counter.
std::filesystem::path TemporaryBeside(const std::filesystem::path& target, int attempt) {
  static std::atomic<unsigned> counter{0};
  std::string name(".");
  name.append(PathUtf8(target.filename())).append(".").append(std::to_string(::getpid()));
  name.append("-").append(std::to_string(counter.fetch_add(1))).append("-").append(std::to_string(attempt));
  name.append(".part");
  std::filesystem::path path = target;
  path.replace_filename(PathFromUtf8(name));
  return path;
}

}  // namespace

ReplacingFile::ReplacingFile(std::filesystem::path target, unsigned mode) : target_(std::move(target)) {
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temporary_ = TemporaryBeside(target_, attempt);
    fd_ = OpenFile(temporary_, kOpenWrite | kOpenExclusive, mode);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    Fail("无法在目标文件夹中创建文件");
    temporary_.clear();
  }
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) CloseFile(fd_);
  if (!committed_ && !temporary_.empty()) RemoveFile(temporary_);
}

bool ReplacingFile::Fail(std::string_view doing) {
  const int code = errno;
  error_ = Utf8ToGbk(std::string(doing) + "（" + PathUtf8(target_) + "）：" + std::strerror(code));
  return false;
}

bool ReplacingFile::Write(std::string_view bytes) {
  if (fd_ < 0) return false;
  return WriteWhole(fd_, bytes) || Fail("写入失败");
}

bool ReplacingFile::SetOwner(const FileFacts& original) { return fd_ >= 0 && SetFileOwner(fd_, original); }

bool ReplacingFile::Commit() {
  if (fd_ < 0) return false;
  // Nothing writes the file any more: it takes its final mode now, so that it has it from the moment it
  // bears the target's name.
  if (finalMode_) SetFileMode(fd_, *finalMode_);
  const bool synced = SyncFile(fd_);
  const bool closed = CloseFile(fd_);
  fd_ = -1;
  if (!synced || !closed) return Fail("写入磁盘失败");
  if (!RenameOver(temporary_, target_)) return Fail("无法替换目标文件");
  committed_ = true;
  // The rename itself outlives a power cut only once the folder is synced; a failure here loses nothing.
  SyncFolder(target_.parent_path());
  return true;
}

}  // namespace qw
