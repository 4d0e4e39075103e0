#include "push/push_message.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace qw {
namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::string Styled(std::string_view text, const PushStyle& style) {
  return style.text != nullptr ? style.text(text) : std::string(text);
}

// "站点：标题", with "（关注词：词）" for a watched one; the title as given, styled already.
std::string Line(const PushArticle& article, const PushStyle& style, const std::string& title) {
  std::string line = Styled(article.site, style) + "：" + title;
  if (!article.keyword.empty()) line += "（关注词：" + Styled(article.keyword, style) + "）";
  return line;
}

std::string ArticleLine(const PushArticle& article, const PushStyle& style) {
  return Line(article, style, Styled(article.title, style));
}

// The article's address on a line of its own; nothing for an article without one (a test push's).
std::string Address(const PushArticle& article, const PushStyle& style) {
  if (article.url.empty()) return {};
  return std::string(style.newline) + (style.url != nullptr ? style.url(article.url) : article.url);
}

std::string MoreLine(int more) { return "……还有 " + std::to_string(more) + " 篇"; }

// The longest start of text whose styled form takes at most units, styled.
std::string FitStyled(const std::string& text, std::size_t units, const TextLimit& limit,
                      const PushStyle& style) {
  std::string cut = CutText(text, units, limit);
  while (!cut.empty()) {
    std::string styled = Styled(cut, style);
    const std::size_t size = TextSize(styled, limit);
    if (size <= units) return styled;
    // Each unit of the text takes one unit or more once styled.
    const std::size_t keep = TextSize(cut, limit);
    cut = CutText(cut, keep - std::min(keep, std::max<std::size_t>(1, size - units)), limit);
  }
  return {};
}

std::vector<PushPart> PartsOf(const PushMessage& message, std::int64_t created) {
  if (!message.parts.empty()) return message.parts;
  return {{created, message.count, static_cast<int>(message.listed.size())}};
}

}  // namespace

void PushMessage::Add(PushArticle article) {
  if (static_cast<int>(listed.size()) < kPushListed) listed.push_back(std::move(article));
  ++count;
}

int PushMessage::Append(const PushMessage& other) {
  const int before = count;
  const std::size_t listedBefore = listed.size();
  for (const PushArticle& article : other.listed) Add(article);
  // The other's unlisted articles are counted, never listed: they are not known one by one.
  count = before + other.count;
  return static_cast<int>(listed.size() - listedBefore);
}

PushMessage FoldMessages(const std::vector<std::pair<std::int64_t, PushMessage>>& messages) {
  PushMessage folded;
  for (const auto& [created, message] : messages) {
    int listedNow = folded.Append(message);
    // The listed articles of a message are its parts' listed ones in order; those with no room are counted.
    for (PushPart part : PartsOf(message, created)) {
      part.listed = std::min(part.listed, listedNow);
      listedNow -= part.listed;
      folded.parts.push_back(part);
    }
  }
  return folded;
}

PartsGivenUp GiveUpParts(const PushMessage& message, std::int64_t created, std::int64_t cutOff) {
  PartsGivenUp result;
  std::vector<PushPart> parts = PartsOf(message, created);
  std::size_t expired = 0;
  int listed = 0;
  // Parts are oldest first: those old enough are a prefix.
  while (expired < parts.size() && parts[expired].created <= cutOff) {
    result.articles += parts[expired].count;
    listed += parts[expired].listed;
    ++expired;
  }
  if (expired == parts.size()) return result;
  PushMessage rest = message;
  rest.listed.erase(rest.listed.begin(),
                    rest.listed.begin() + std::min<std::size_t>(listed, rest.listed.size()));
  rest.count -= result.articles;
  parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(expired));
  result.restCreated = parts.front().created;
  // What is left of one message alone is that message again.
  if (parts.size() == 1) parts.clear();
  rest.parts = std::move(parts);
  result.rest = std::move(rest);
  return result;
}

std::string MessageToJson(const PushMessage& message) {
  nlohmann::json articles = nlohmann::json::array();
  for (const PushArticle& a : message.listed) {
    articles.push_back({{"site", a.site}, {"title", a.title}, {"url", a.url}, {"keyword", a.keyword}});
  }
  nlohmann::json json{{"count", message.count}, {"articles", std::move(articles)}};
  if (!message.notice.empty()) json["notice"] = message.notice;
  if (!message.detail.empty()) json["detail"] = message.detail;
  if (!message.parts.empty()) {
    nlohmann::json parts = nlohmann::json::array();
    for (const PushPart& part : message.parts) parts.push_back({part.created, part.count, part.listed});
    json["parts"] = std::move(parts);
  }
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<PushMessage> MessageFromJson(const std::string& json) {
  const nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("count") || !parsed["count"].is_number_integer()) {
    return std::nullopt;
  }
  PushMessage message;
  const auto text = [](const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  if (parsed.contains("articles") && parsed["articles"].is_array()) {
    for (const nlohmann::json& a : parsed["articles"]) {
      if (!a.is_object() || static_cast<int>(message.listed.size()) >= kPushListed) continue;
      message.listed.push_back({text(a, "site"), text(a, "title"), text(a, "url"), text(a, "keyword")});
    }
  }
  message.count = std::max(parsed["count"].get<int>(), static_cast<int>(message.listed.size()));
  message.notice = text(parsed, "notice");
  message.detail = text(parsed, "detail");
  // Parts that do not add up to the message are no account of it: it is then one message of its own age.
  if (parsed.contains("parts") && parsed["parts"].is_array()) {
    int count = 0, listed = 0;
    for (const nlohmann::json& p : parsed["parts"]) {
      if (!p.is_array() || p.size() != 3 || !p[0].is_number_integer() || !p[1].is_number_integer() ||
          !p[2].is_number_integer()) {
        message.parts.clear();
        break;
      }
      message.parts.push_back({p[0].get<std::int64_t>(), p[1].get<int>(), p[2].get<int>()});
      count += message.parts.back().count;
      listed += message.parts.back().listed;
    }
    if (count != message.count || listed != static_cast<int>(message.listed.size())) message.parts.clear();
  }
  return message;
}

std::string PushCaption(const PushMessage& message) {
  if (!message.notice.empty()) return message.notice;
  return "发现 " + std::to_string(message.count) + " 篇新文章";
}

std::size_t TextSize(const std::string& text, const TextLimit& limit) {
  if (limit.bytes) return text.size();
  std::size_t units = 0;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (!IsContinuation(u)) units += limit.utf16 && u >= 0xF0 ? 2 : 1;
  }
  return units;
}

std::string CutText(const std::string& text, std::size_t units, const TextLimit& limit) {
  std::size_t used = 0;
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t next = end + 1;
    while (next < text.size() && IsContinuation(static_cast<unsigned char>(text[next]))) ++next;
    const std::size_t cost = limit.bytes ? next - end : limit.utf16 && next - end == 4 ? 2 : 1;
    if (used + cost > units) break;
    used += cost;
    end = next;
  }
  return text.substr(0, end);
}

std::string PushBody(const PushMessage& message, TextLimit limit, const PushStyle& style) {
  const auto fits = [&](const std::string& text) {
    return limit.units == 0 || TextSize(text, limit) <= limit.units;
  };
  if (!message.notice.empty()) {
    // A message written before notices had their own text says it all in its caption.
    const std::string& text = message.detail.empty() ? message.notice : message.detail;
    const std::string styled = Styled(text, style);
    return fits(styled) ? styled : FitStyled(text, limit.units, limit, style);
  }
  const std::string newline(style.newline);
  std::string body;
  int shown = 0;
  for (const PushArticle& article : message.listed) {
    const std::string entry =
        (body.empty() ? "" : newline) + ArticleLine(article, style) + Address(article, style);
    const int moreAfter = message.count - shown - 1;
    const std::string tail = moreAfter > 0 ? newline + MoreLine(moreAfter) : "";
    if (fits(body + entry + tail)) {
      body += entry;
      ++shown;
      continue;
    }
    // The first article gets what room there is, its title shortened, so that a message never says only
    // its count.
    if (shown == 0 && limit.units > 0) {
      const std::string tail1 = message.count > 1 ? newline + MoreLine(message.count - 1) : "";
      const std::string address = Address(article, style);
      const std::size_t rest = TextSize(Line(article, style, "…") + address + tail1, limit);
      if (limit.units > rest) {
        body =
            Line(article, style, FitStyled(article.title, limit.units - rest, limit, style) + "…") + address;
        ++shown;
      }
    }
    break;
  }
  const int more = message.count - shown;
  if (more > 0) body += (body.empty() ? "" : newline) + MoreLine(more);
  // A limit smaller than the count line itself leaves only what fits of it.
  if (!fits(body)) body = CutText(body, limit.units, limit);
  return body;
}

std::string WebhookBody(const PushMessage& message) {
  nlohmann::ordered_json articles = nlohmann::ordered_json::array();
  for (const PushArticle& a : message.listed) {
    articles.push_back({{"site", a.site}, {"title", a.title}, {"url", a.url}, {"keyword", a.keyword}});
  }
  nlohmann::ordered_json body;
  body["caption"] = PushCaption(message);
  if (!message.notice.empty() && !message.detail.empty()) body["detail"] = message.detail;
  body["articles"] = std::move(articles);
  body["more"] = message.More();
  return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace qw
