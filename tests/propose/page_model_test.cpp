// The page model against the page's own bytes: every element, attribute value and text it reports lies where
// the page wrote it, GBK pairs whose second byte looks like markup included.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "propose/page_model.h"
#include "text/encoding.h"

namespace qw::propose {
namespace {

const Element* FirstNamed(const PageModel& model, std::string_view start) {
  for (const Element& e : model.elements) {
    if (model.StartTag(e).starts_with(start)) return &e;
  }
  return nullptr;
}

TEST(PageModel, PlacesAreThePagesOwnBytes) {
  // 0x81 0x22 and 0x81 0x3E are pairs to GBK text, so neither hides a quote or ends a tag.
  const std::string title = Utf8ToGbk("标题");
  const std::string page = "<html><body><div class=\"list\" title='" + title + "\x81\"" + title +
                           "'><a href=/n/1.html data-x=\"\x81>\">" + title + "</a><x-" + title +
                           " id=\"k\">" + title + "</x-" + title + "></div></body></html>";
  PageModel model;
  ASSERT_EQ(ParsePage(page, model), ParseOutcome::kParsed);

  const Element* div = FirstNamed(model, "<div");
  ASSERT_NE(div, nullptr);
  EXPECT_EQ(model.Value(*div->Find("class")), "list");
  EXPECT_EQ(model.Value(*div->Find("title")), title + "\x81\"" + title);
  EXPECT_EQ(div->Find("title")->quote, '\'');

  const Element* a = FirstNamed(model, "<a ");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(model.StartTag(*a), "<a href=/n/1.html data-x=\"\x81>\">");
  EXPECT_EQ(model.Value(*a->Find("href")), "/n/1.html");
  EXPECT_EQ(a->Find("href")->quote, 0);
  EXPECT_EQ(model.Value(*a->Find("data-x")), "\x81>");
  ASSERT_EQ(a->children.size(), 1u);
  const TextRun& text = model.texts[static_cast<std::size_t>(a->children[0].index)];
  EXPECT_EQ(model.Bytes(text.start, text.end), title);

  // An element the parser does not know keeps its whole start and end tag, and a name of the tag's length.
  const Element* unknown = FirstNamed(model, "<x-");
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(model.StartTag(*unknown), "<x-" + title + " id=\"k\">");
  EXPECT_EQ(model.Bytes(unknown->endTagStart, unknown->endTagEnd), "</x-" + title + ">");
  EXPECT_EQ(unknown->tag.size(), 2 + title.size());
  EXPECT_EQ(unknown->tag.substr(0, 2), "x-");
  EXPECT_EQ(model.Value(*unknown->Find("id")), "k");
}

}  // namespace
}  // namespace qw::propose
