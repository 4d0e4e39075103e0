#include "push/push_message.h"

#include <nlohmann/json.hpp>

namespace qw {
namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::string ArticleLine(const PushArticle& article) {
  std::string line = article.site + "：" + article.title;
  if (!article.keyword.empty()) line += "（关注词：" + article.keyword + "）";
  return line;
}

// The article's address on a line of its own; nothing for an article without one (a test push's).
std::string Address(const PushArticle& article) { return article.url.empty() ? "" : "\n" + article.url; }

std::string MoreLine(int more) { return "……还有 " + std::to_string(more) + " 篇"; }

}  // namespace

void PushMessage::Add(PushArticle article) {
  if (static_cast<int>(listed.size()) < kPushListed) listed.push_back(std::move(article));
  ++count;
}

void PushMessage::Append(const PushMessage& other) {
  const int before = count;
  for (const PushArticle& article : other.listed) Add(article);
  // The other's unlisted articles are counted, never listed: they are not known one by one.
  count = before + other.count;
}

std::string MessageToJson(const PushMessage& message) {
  nlohmann::json articles = nlohmann::json::array();
  for (const PushArticle& a : message.listed) {
    articles.push_back({{"site", a.site}, {"title", a.title}, {"url", a.url}, {"keyword", a.keyword}});
  }
  nlohmann::json json{{"count", message.count}, {"articles", std::move(articles)}};
  if (!message.notice.empty()) json["notice"] = message.notice;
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
  return message;
}

std::string PushCaption(const PushMessage& message) {
  if (!message.notice.empty()) return message.notice;
  return "发现 " + std::to_string(message.count) + " 篇新文章";
}

std::size_t TextSize(const std::string& text, const TextLimit& limit) {
  if (limit.bytes) return text.size();
  std::size_t characters = 0;
  for (const char c : text) {
    if (!IsContinuation(static_cast<unsigned char>(c))) ++characters;
  }
  return characters;
}

std::string CutText(const std::string& text, std::size_t units, const TextLimit& limit) {
  std::size_t used = 0;
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t next = end + 1;
    while (next < text.size() && IsContinuation(static_cast<unsigned char>(text[next]))) ++next;
    const std::size_t cost = limit.bytes ? next - end : 1;
    if (used + cost > units) break;
    used += cost;
    end = next;
  }
  return text.substr(0, end);
}

std::string PushBody(const PushMessage& message, TextLimit limit) {
  const auto fits = [&](const std::string& text) {
    return limit.units == 0 || TextSize(text, limit) <= limit.units;
  };
  if (!message.notice.empty())
    return fits(message.notice) ? message.notice : CutText(message.notice, limit.units, limit);
  std::string body;
  int shown = 0;
  for (const PushArticle& article : message.listed) {
    const std::string entry = (body.empty() ? "" : "\n") + ArticleLine(article) + Address(article);
    const int moreAfter = message.count - shown - 1;
    const std::string tail = moreAfter > 0 ? "\n" + MoreLine(moreAfter) : "";
    if (fits(body + entry + tail)) {
      body += entry;
      ++shown;
      continue;
    }
    // The first article gets what room there is, its title shortened, so that a message never says only
    // its count.
    if (shown == 0 && limit.units > 0) {
      const std::string tail1 = message.count > 1 ? "\n" + MoreLine(message.count - 1) : "";
      PushArticle shortened = article;
      shortened.title = "…";
      const std::size_t rest = TextSize(ArticleLine(shortened) + Address(article) + tail1, limit);
      if (limit.units > rest) {
        shortened.title = CutText(article.title, limit.units - rest, limit) + "…";
        body = ArticleLine(shortened) + Address(article);
        ++shown;
      }
    }
    break;
  }
  const int more = message.count - shown;
  if (more > 0) body += (body.empty() ? "" : "\n") + MoreLine(more);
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
  body["articles"] = std::move(articles);
  body["more"] = message.More();
  return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace qw
