/*
 * Converts between UTF-8 and GBK with iconv. Each thread has one converter per direction, reset at
 * the start of every call, which then converts the whole input with a single iconv call.
 */
#include <iconv.h>

#include <cerrno>

#include "text/code_page.h"

namespace qw::code_page {
namespace {

// One conversion descriptor per thread and direction, opened on first use and reset before each conversion.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::size_t Convert(std::string_view input, std::string& out, std::size_t& written, bool& noRoom) {
    if (!ok()) return 0;
    // Resetting clears any shift state left by an earlier call that stopped partway.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* outPtr = out.data() + written;
    std::size_t outLeft = out.size() - written;
    const std::size_t result = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
    // Only E2BIG means out is full. A rejected or cut-off sequence also stops the conversion, but
    // leaves noRoom false.
    noRoom = result == static_cast<std::size_t>(-1) && errno == E2BIG;
    written = out.size() - outLeft;
    // The bytes consumed are the input size less what is left: 10 bytes with 3 left gives 7.
    return input.size() - inLeft;
  }

 private:
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  iconv_t cd_;
};

}  // namespace

std::size_t Utf8ToGbk(std::string_view input, std::string& out, std::size_t& written, bool& noRoom) {
  // A thread_local converter means no two threads share one iconv descriptor. If iconv_open
  // failed, every call returns 0.
  thread_local Converter converter("CP936", "UTF-8");
  return converter.Convert(input, out, written, noRoom);
}

std::size_t GbkToUtf8(std::string_view input, std::string& out, std::size_t& written, bool& noRoom) {
  thread_local Converter converter("UTF-8", "CP936");
  return converter.Convert(input, out, written, noRoom);
}

}  // namespace qw::code_page
