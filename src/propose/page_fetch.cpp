/*
 * Works out a page's encoding and fetches a page to propose a scheme for, by one GET or through
 * the browser. The charset comes from the Content-Type header, then from meta tags in the first
 * 4096 bytes, and only then from whether the bytes are valid UTF-8. Both fetch paths set the
 * page's code before its text is decoded or kept.
 */
#include "propose/page_fetch.h"

#include <string>

#include "extract/collect_scheme.h"
#include "extract/pipeline.h"
#include "fetch/redirect.h"
#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw::propose {
namespace {

// The charset a Content-Type value or a meta tag names: "1", "0", or empty when it names none we know.
std::string CodeOfCharset(std::string_view text) {
  // Lowered once so that "Charset", "GBK" or "UTF-8" match the lower-case names below; only the
  // first "charset" is read.
  const std::string lowered = Lower(text);
  const std::size_t at = lowered.find("charset");
  if (at == std::string::npos) return {};
  // Skips the seven letters of "charset" and any spaces, "=" and quotes after them, e.g.
  // `charset="gbk"` leaves i at the g.
  std::size_t i = at + 7;
  while (i < lowered.size() &&
         (lowered[i] == ' ' || lowered[i] == '=' || lowered[i] == '"' || lowered[i] == '\''))
    ++i;
  // At most twelve bytes of the name are compared; the "gb" prefix also takes gb2312 and gb18030.
  const std::string_view name = std::string_view(lowered).substr(i, 12);
  if (name.starts_with("gb") || name.starts_with("x-gbk") || name.starts_with("cp936")) return "1";
  if (name.starts_with("utf-8") || name.starts_with("utf8")) return "0";
  return {};
}

bool ValidUtf8(std::string_view bytes, bool& anyWide) {
  anyWide = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    anyWide = true;
    // Continuation bytes the lead byte needs, e.g. 0xE4 needs two; 0x80 to 0xC1 cannot start a
    // character.
    const std::size_t n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 0;
    if (n == 0) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      // A character cut off by the read limit still counts as valid, e.g. a body ending in 0xE4
      // 0xB8.
      if (i + k >= bytes.size()) return true;  // cut off at the end of what was read
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n + 1;
  }
  return true;
}

}  // namespace

std::string DeclaredPageCode(std::string_view body, std::string_view responseHeaders) {
  if (std::string code = CodeOfCharset(HeaderValue(responseHeaders, "Content-Type")); !code.empty())
    return code;
  // The meta tag stands near the top of the page.
  const std::string_view head = body.substr(0, 4096);
  // Find's positions count from 1, hence at - 1; each tag is read only up to its first '>' within
  // 300 bytes.
  for (Pos at = Find(head, "<meta", 1, true); at != kNotFound; at = Find(head, "<meta", at + 1, true)) {
    const std::string_view tag = head.substr(static_cast<std::size_t>(at - 1), 300);
    if (std::string code = CodeOfCharset(tag.substr(0, tag.find('>'))); !code.empty()) return code;
  }
  return {};
}

std::string PageCode(std::string_view body, std::string_view responseHeaders) {
  if (std::string code = DeclaredPageCode(body, responseHeaders); !code.empty()) return code;
  bool anyWide = false;
  // A body of ASCII only reads as UTF-8; wide bytes that are not valid UTF-8 read as GBK.
  return ValidUtf8(body, anyWide) || !anyWide ? "0" : "1";
}

FetchedProposalPage FetchProposalPage(std::string_view url, std::string cookie, std::string_view ua,
                                      const FetchLimits& limits, std::stop_token stop) {
  FetchRequest request;
  request.url = url;
  // Points at this call's own copy, so whatever the exchange merges into the cookie is dropped on
  // return.
  request.cookie = &cookie;
  request.extraHeaders = "User-Agent: " + std::string(ua);
  FetchReply reply;
  std::string body = FetchPage(request, &reply, limits, std::move(stop));
  FetchedProposalPage page;
  page.code = PageCode(body, reply.responseHeaders.value_or(std::string()));
  page.text = FlattenLines(DecodePageText(std::move(body), page.code));
  page.address = std::move(reply.finalUrl);
  page.error = std::move(reply.outcome.error);
  // A status-only error is made only when the fetcher gave no reason and no text came back.
  if (page.error.empty() && page.text.empty() && reply.outcome.status != 0) {
    page.error = QW_GBK("服务器返回 ") + std::to_string(reply.outcome.status) + QW_GBK("，页面为空");
  }
  return page;
}

FetchedProposalPage RenderProposalPage(std::string_view url, std::string cookie, std::string_view ua,
                                       std::string_view code, const RenderSettings& render,
                                       std::stop_token stop) {
  RenderSession renderer(render, stop);
  FetchedPage rendered =
      FetchSchemePage({std::string(url), std::move(cookie), std::string(ua), std::string(code), true}, {},
                      std::move(stop), &renderer);
  FetchedProposalPage page;
  const std::string declared = DeclaredPageCode(rendered.text);
  // The rendered document is checked without headers; a charset its meta tag names wins over the
  // scheme's code.
  page.code = declared.empty() ? std::string(code) : declared;
  page.text = std::move(rendered.text);
  page.failure = std::move(rendered.failure);
  if (rendered.deadlineHit) page.note = RenderDeadlineNote();
  return page;
}

}  // namespace qw::propose
