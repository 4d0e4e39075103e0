// A push message: the caption, the listed articles with their addresses and the count of the rest, kept
// within each service's limit without cutting a character or losing the count.
#include "push/push_message.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace qw {
namespace {

// Titles and addresses are numbered from 1, so article i has the address ending /t/i. The tests
// expect no more than 20 of them listed, while the count keeps every one.
PushMessage Articles(int count, const std::string& title = "帖子") {
  PushMessage message;
  for (int i = 1; i <= count; ++i) {
    message.Add({"论坛", title + std::to_string(i), "http://bbs.example/t/" + std::to_string(i), ""});
  }
  return message;
}

// Each character's length comes from its lead byte, and every following byte must be a
// continuation byte (10xxxxxx). For example, 门 is E9 97 A8: E9 >> 4 is 14, so the check takes
// three bytes and tests 97 and A8.
bool ValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// The articles a body lists (its address lines) and the count it gives for the rest.
std::pair<int, int> ListedAndMore(const std::string& body) {
  int listed = 0;
  for (std::size_t at = body.find("http://"); at != std::string::npos; at = body.find("http://", at + 1)) {
    ++listed;
  }
  std::smatch match;
  // The rest count is read only where it ends the whole body; a body without it gives 0.
  const std::regex more("……还有 ([0-9]+) 篇$");
  const int rest = std::regex_search(body, match, more) ? std::stoi(match[1]) : 0;
  return {listed, rest};
}

TEST(PushMessageTest, ListsTwentyWithAddressesAndCountsTheRest) {
  PushMessage message = Articles(2);
  message.listed[1].keyword = "门票";
  EXPECT_EQ(PushCaption(message), "发现 2 篇新文章");
  EXPECT_EQ(PushBody(message),
            "论坛：帖子1\nhttp://bbs.example/t/1\n论坛：帖子2（关注词：门票）\nhttp://bbs.example/t/2");

  const PushMessage many = Articles(25);
  EXPECT_EQ(many.listed.size(), 20u);
  // With 25 articles, 20 appear with their addresses and the closing line says the other 5.
  EXPECT_EQ(ListedAndMore(PushBody(many)), std::make_pair(20, 5));
  EXPECT_EQ(PushCaption(many), "发现 25 篇新文章");
}

TEST(PushMessageTest, StaysWithinLimitsWithoutCuttingACharacterOrLosingTheCount) {
  const std::string longTitle(600, 'x');
  struct Case {
    const char* what;
    PushMessage message;
    TextLimit limit;
  };
  PushMessage thousand = Articles(1000, "今晚演唱会门票转让，原价出，先到先得");
  PushMessage oneHuge;
  oneHuge.Add({"论坛", std::string(3000, 'a') + "门票", "http://bbs.example/t/1", ""});
  oneHuge.Add({"论坛", "短", "http://bbs.example/t/2", ""});
  // A limit counts characters when its flag is false and bytes when it is true. A limit of 61
  // bytes on three-byte Chinese characters falls inside a character, so a plain byte cut would
  // split one.
  const Case cases[] = {
      {"1000 articles, 2000 characters", thousand, {2000, false}},
      {"1000 articles, 2048 bytes", thousand, {2048, true}},
      {"1000 articles, 300 bytes", thousand, {300, true}},
      {"a title longer than the limit", oneHuge, {500, false}},
      {"Chinese cut at an odd byte", Articles(3, "演唱会门票"), {61, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string body = PushBody(c.message, c.limit);
    EXPECT_LE(TextSize(body, c.limit), c.limit.units);
    EXPECT_TRUE(ValidUtf8(body));
    const auto [listed, more] = ListedAndMore(body);
    // This holds even for the 3000-character title, which cannot fit: its article must still be
    // named with its address.
    EXPECT_GE(listed, 1) << "a message must name at least one article";
    // Whatever the limit drops must show up in the closing count, so listed plus rest equals every
    // article.
    EXPECT_EQ(listed + more, c.message.count) << body;
  }
}

TEST(PushMessageTest, WebhookBodyHasTheDocumentedShape) {
  // With 21 articles, the array holds the 20 listed and "more" carries the 1 left over.
  PushMessage message = Articles(21);
  message.listed[0].keyword = "门票";
  const std::string body = WebhookBody(message);
  EXPECT_TRUE(body.starts_with(
      R"({"caption":"发现 21 篇新文章","articles":[{"site":"论坛","title":"帖子1","url":"http://bbs.example/t/1","keyword":"门票"},{"site":"论坛","title":"帖子2","url":"http://bbs.example/t/2","keyword":""},)"))
      << body;
  EXPECT_TRUE(body.ends_with(R"("keyword":""}],"more":1})")) << body;
}

TEST(PushMessageTest, FoldingKeepsTheOldestListedAndEveryArticleCounted) {
  PushMessage older = Articles(15);
  const PushMessage newer = Articles(30, "新");
  // The older 15 stay first, and newer fills only the 5 free slots. The count still adds all 30,
  // giving 45.
  older.Append(newer);
  EXPECT_EQ(older.count, 45);
  ASSERT_EQ(older.listed.size(), 20u);
  EXPECT_EQ(older.listed[14].title, "帖子15");
  EXPECT_EQ(older.listed[15].title, "新1");

  const std::optional<PushMessage> back = MessageFromJson(MessageToJson(older));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, older);
  EXPECT_FALSE(MessageFromJson("not json"));
}

// Messages folded together at a channel's limit keep each one's age: at 24 hours only the parts that old are
// given up, and what is left keeps the age of its own oldest part.
TEST(PushMessageTest, FoldedMessagesAreGivenUpEachAtItsOwnAge) {
  // Each part reads as created, count and listed: part 100 lists its 15, part 200 fills the
  // remaining 5 of its 10, and part 300 lists none.
  const PushMessage folded =
      FoldMessages({{100, Articles(15, "a")}, {200, Articles(10, "b")}, {300, Articles(2, "c")}});
  EXPECT_EQ(folded.count, 27);
  ASSERT_EQ(folded.listed.size(), 20u);
  EXPECT_EQ(folded.parts, (std::vector<PushPart>{{100, 15, 15}, {200, 10, 5}, {300, 2, 0}}));
  const std::optional<PushMessage> back = MessageFromJson(MessageToJson(folded));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, folded);

  struct Case {
    std::int64_t cutOff;
    int givenUp;
    int restCount;
    std::size_t restListed;
    std::int64_t restCreated;
  };
  const Case cases[] = {
      {99, 0, 27, 20, 100}, {150, 15, 12, 5, 200}, {250, 25, 2, 0, 300}, {300, 27, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cutOff);
    const PartsGivenUp given = GiveUpParts(folded, 100, c.cutOff);
    EXPECT_EQ(given.articles, c.givenUp);
    ASSERT_EQ(given.rest.has_value(), c.restCount > 0);
    if (!given.rest) continue;
    EXPECT_EQ(given.rest->count, c.restCount);
    EXPECT_EQ(given.rest->listed.size(), c.restListed);
    if (c.givenUp > 0 && c.restListed > 0) {
      EXPECT_EQ(given.rest->listed.front().title, "b1");
    }
    EXPECT_EQ(given.restCreated, c.restCreated);
  }
  // A message never folded goes whole at its age.
  EXPECT_FALSE(GiveUpParts(Articles(3), 100, 100).rest);
  EXPECT_EQ(GiveUpParts(Articles(3), 100, 99).rest, Articles(3));
}

// A notice's text is its own: the caption says what happened, the body what to do, neither repeated.
TEST(PushMessageTest, ANoticeSaysItsCaptionOnceAndItsTextOnce) {
  PushMessage notice;
  notice.notice = "方案3（会员版）可能需要重新登录";
  notice.detail = "请在方案设置中点“登录获取”";
  EXPECT_EQ(PushCaption(notice), notice.notice);
  EXPECT_EQ(PushBody(notice), notice.detail);
  // The limit counts characters, so the 14-character detail loses its last two and gains no
  // ellipsis.
  EXPECT_EQ(PushBody(notice, {12, false}), "请在方案设置中点“登录获");
}

}  // namespace
}  // namespace qw
