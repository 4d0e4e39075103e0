#pragma once
// One push message: the articles of a round for one channel. It keeps the first articles it lists and the
// count of all, so that a message never grows with a flood and never loses the count. Kept in the outbox as
// UTF-8 JSON; its texts are composed in UTF-8, as every service takes them.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qw {

// The lines a message lists; the rest are counted.
inline constexpr int kPushListed = 20;

// An article as a push tells it; UTF-8.
struct PushArticle {
  std::string site, title, url;
  // The 关注词 that matched; "" for none.
  std::string keyword;
  bool operator==(const PushArticle&) const = default;
};

struct PushMessage {
  // Every article the message stands for.
  int count = 0;
  // The first of them, kPushListed at most.
  std::vector<PushArticle> listed;
  // A message that tells of no article but of something the user has to do (a login that expired): its
  // caption and whole text. Empty for a message of articles.
  std::string notice;

  int More() const { return count - static_cast<int>(listed.size()); }
  // Adds one article: listed while there is room, counted always.
  void Add(PushArticle article);
  // Adds another message's articles after this one's.
  void Append(const PushMessage& other);
  bool operator==(const PushMessage&) const = default;
};

std::string MessageToJson(const PushMessage& message);
// Nothing for text that is no message.
std::optional<PushMessage> MessageFromJson(const std::string& json);

// "发现 N 篇新文章", or the notice; UTF-8.
std::string PushCaption(const PushMessage& message);

// How much text a service takes: characters (code points) or UTF-8 bytes.
struct TextLimit {
  std::size_t units = 0;  // 0: no limit
  bool bytes = false;
};

// The message's text without its caption: per listed article a line "站点：标题" (with "（关注词：词）" for a
// watched one) and a line with its address, then "……还有 M 篇" for the rest. Within limit: articles that do
// not fit are dropped into the count, a title too long for any room is shortened, and a character is never
// cut; the count line always stays.
std::string PushBody(const PushMessage& message, TextLimit limit = {});

// The generic webhook's body: {"caption": …, "articles": [{"site", "title", "url", "keyword"}], "more": M}.
std::string WebhookBody(const PushMessage& message);

// The size of text in limit's units.
std::size_t TextSize(const std::string& text, const TextLimit& limit);
// text shortened to at most units of limit, ending at a character boundary.
std::string CutText(const std::string& text, std::size_t units, const TextLimit& limit);

}  // namespace qw
