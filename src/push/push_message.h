#pragma once
// One push message: the articles of a round for one channel. It keeps the first articles it lists and the
// count of all, so that a message never grows with a flood and never loses the count. Kept in the outbox as
// UTF-8 JSON; its texts are composed in UTF-8, as every service takes them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// A message that messages were folded into keeps where each came from, oldest first, so that each is given
// up at its own age: when it was made, how many articles it brought and how many of them are listed.
struct PushPart {
  std::int64_t created = 0;
  int count = 0;
  int listed = 0;
  bool operator==(const PushPart&) const = default;
};

struct PushMessage {
  // Every article the message stands for.
  int count = 0;
  // The first of them, kPushListed at most.
  std::vector<PushArticle> listed;
  // A message that tells of no article but of something the user has to do (a login that expired): its
  // caption, and what to do (its text). Empty for a message of articles.
  std::string notice;
  std::string detail;
  // Empty for a message nothing was folded into.
  std::vector<PushPart> parts;

  int More() const { return count - static_cast<int>(listed.size()); }
  // Adds one article: listed while there is room, counted always.
  void Add(PushArticle article);
  // Adds another message's articles after this one's; returns how many of them are listed.
  int Append(const PushMessage& other);
  bool operator==(const PushMessage&) const = default;
};

// Folds later messages, each made at its own time, into the earliest one: one message of all their articles,
// which keeps each one's age.
PushMessage FoldMessages(const std::vector<std::pair<std::int64_t, PushMessage>>& messages);

// What giving up the parts of a message made before a cut-off leaves: the rest, its age, and how many
// articles went.
struct PartsGivenUp {
  int articles = 0;
  // Nothing when every part went.
  std::optional<PushMessage> rest;
  std::int64_t restCreated = 0;
};
PartsGivenUp GiveUpParts(const PushMessage& message, std::int64_t created, std::int64_t cutOff);

std::string MessageToJson(const PushMessage& message);
// Nothing for text that is no message.
std::optional<PushMessage> MessageFromJson(const std::string& json);

// "发现 N 篇新文章", or the notice; UTF-8.
std::string PushCaption(const PushMessage& message);

// How much text a service takes: characters (code points), UTF-8 bytes, or UTF-16 code units (where a
// character beyond the first 65,536 takes two).
struct TextLimit {
  std::size_t units = 0;  // 0: no limit
  bool bytes = false;
  bool utf16 = false;
};

// How a service reads the text it is given: what a title must become to be read as plain text there, what an
// address must become to stay one link, and what ends a line.
struct PushStyle {
  std::string (*text)(std::string_view) = nullptr;
  std::string (*url)(std::string_view) = nullptr;
  std::string_view newline = "\n";
};

// The message's text without its caption: per listed article a line "站点：标题" (with "（关注词：词）" for a
// watched one) and a line with its address, then "……还有 M 篇" for the rest; for a notice, its text. In
// style, within limit as measured after style: articles that do not fit are dropped into the count, a title
// too long for any room is shortened, and a character is never cut; the count line always stays.
std::string PushBody(const PushMessage& message, TextLimit limit = {}, const PushStyle& style = {});

// The generic webhook's body: {"caption": …, "articles": [{"site", "title", "url", "keyword"}], "more": M}.
std::string WebhookBody(const PushMessage& message);

// The size of text in limit's units.
std::size_t TextSize(const std::string& text, const TextLimit& limit);
// text shortened to at most units of limit, ending at a character boundary.
std::string CutText(const std::string& text, std::size_t units, const TextLimit& limit);

}  // namespace qw
