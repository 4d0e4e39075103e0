#include "propose/feed_scheme.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "extract/collect_scheme.h"
#include "fetch/redirect.h"
#include "fetch/url.h"
#include "propose/address_pattern.h"
#include "propose/link_groups.h"
#include "propose/regex_text.h"
#include "propose/second_pass.h"
#include "text/gbk_text.h"

namespace qw::propose {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool StartsCaseFree(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

// Everything up to the end of this item, lazily: the tempered step that keeps a search inside one item.
// Texts are built by appending: GCC 12 at -O3 warns of an overlapping copy for a literal put before a string.
std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::string joined;
  for (std::string_view piece : pieces) joined += piece;
  return joined;
}

std::string Inside(std::string_view item) { return Joined({"(?:(?!</", item, ">)[\\s\\S])*?"}); }

// The start tag of an item.
std::string Opening(std::string_view item) { return Joined({"<", item, "(?:\\s[^>]*)?>"}); }

// A text element's content, CDATA unwrapped, white space around it left out.
std::string TextOf(std::string_view tag) {
  return Joined(
      {"<", tag, "(?:\\s[^>]*)?>\\s*(?|<!\\[CDATA\\[\\s*([\\s\\S]*?)\\s*\\]\\]>|([^<]*?))\\s*</", tag, ">"});
}

// A link's address as an expression: one group for the whole, or, where the feed writes "&amp;" in its
// addresses, their shape: the shared parts written out (read as a browser reads them in the template) and a
// group for each part that differs.
struct AddressExpression {
  std::string regex = "([^<\"'\\s]+)";
  std::vector<std::string> pieces{""};  // fixed texts, an empty one standing for the next group
  int groups = 1;

  std::string Template(int first) const {
    std::string filled;
    for (const std::string& piece : pieces) {
      if (!piece.empty()) {
        filled += piece;
        continue;
      }
      filled += '[';
      filled += std::to_string(first++);
      filled += ']';
    }
    return filled;
  }
};

std::vector<AddressPart> ShapeOf(const std::vector<std::string>& written) {
  const std::vector<std::string_view> views(written.begin(), written.end());
  return AddressShape(views);
}

AddressExpression ShapedAddress(const std::vector<AddressPart>& parts) {
  AddressExpression x;
  x.regex.clear();
  x.pieces.clear();
  x.groups = 0;
  for (const AddressPart& part : parts) {
    if (part.kind == AddressPart::kFixed) {
      x.regex += RegexLiteral(part.text);
      x.pieces.push_back(DecodeAmpersands(part.text));
    } else {
      x.regex += part.kind == AddressPart::kNumber ? "(\\d+)" : "([^<&\"'\\s]+?)";
      x.pieces.emplace_back();
      ++x.groups;
    }
  }
  return x;
}

// Where an item's address stands.
enum class LinkKind { kRssLink, kGuid, kAtomLink };

std::string LinkExpression(LinkKind kind, const AddressExpression& address) {
  switch (kind) {
    case LinkKind::kRssLink:
    case LinkKind::kGuid: {
      const std::string tag = kind == LinkKind::kRssLink ? "link" : "guid";
      return Joined({"<", tag, "(?:\\s[^>]*)?>\\s*(?:<!\\[CDATA\\[\\s*)?", address.regex,
                     "\\s*(?:\\]\\]>\\s*)?</", tag, ">"});
    }
    case LinkKind::kAtomLink:
      // The entry's link to the article itself: rel alternate, or no rel at all.
      return Joined(
          {"<link(?![^>]*\\srel\\s*=\\s*[\"'](?!alternate)[^\"']*[\"'])[^>]*?\\shref\\s*=\\s*[\"']\\s*",
           address.regex, "\\s*[\"']"});
  }
  return {};
}

ProposedScheme ItemScheme(std::string_view root, std::string_view item, LinkKind kind, bool titleFirst,
                          const AddressExpression& address) {
  const std::string open = Opening(item);
  const std::string title = TextOf("title");
  const std::string link = LinkExpression(kind, address);
  ProposedScheme scheme;
  // The whole document: an RSS 1.0 feed keeps its items outside its channel.
  scheme.after = Joined({"</", root, ">"});
  scheme.regular =
      Joined({open, Inside(item), titleFirst ? title : link, Inside(item), titleFirst ? link : title});
  scheme.tindex = std::to_string(titleFirst ? 1 : address.groups + 1);
  scheme.buquan = address.Template(titleFirst ? 2 : 1);
  scheme.type = kNewestOnTop;
  return scheme;
}

// The root element's name as the feed writes it ("rss", "rdf:RDF", "feed"), or nothing where the text is no
// feed.
std::string_view FeedRoot(std::string_view page) {
  std::size_t at = 0;
  if (page.starts_with("\xEF\xBB\xBF")) at = 3;
  for (int steps = 0; steps < 64; ++steps) {
    while (at < page.size() && IsSpace(page[at])) ++at;
    const std::string_view rest = page.substr(at);
    if (rest.starts_with("<?") || rest.starts_with("<!--") || StartsCaseFree(rest, "<!doctype")) {
      const std::string_view close = rest.starts_with("<!--") ? "-->" : ">";
      const std::size_t end = rest.find(close);
      if (end == std::string_view::npos) return {};
      at += end + close.size();
      continue;
    }
    for (std::string_view root : {"rss", "rdf:rdf", "feed"}) {
      if (StartsCaseFree(rest.substr(std::min<std::size_t>(1, rest.size())), root) &&
          rest.size() > root.size() + 1 && (IsSpace(rest[root.size() + 1]) || rest[root.size() + 1] == '>')) {
        return rest.substr(1, root.size());
      }
    }
    return {};
  }
  return {};
}

// The markup of one item, [start, end) of the page: from its start tag at `at` to its end tag.
std::optional<std::pair<std::size_t, std::size_t>> ItemAt(std::string_view page, std::string_view item,
                                                          std::size_t at) {
  const std::string close = Joined({"</", item, ">"});
  const Pos found = Find(page, close, static_cast<Pos>(at) + 1, true);
  if (found == kNotFound) return std::nullopt;
  return std::pair{at, static_cast<std::size_t>(found - 1) + close.size()};
}

// How a feed writes its items.
struct ItemShape {
  std::string_view root;
  std::string_view item;
  LinkKind kind;
  bool titleFirst;
};

// The scheme over the items whose links the feed writes as `written`, proven over the feed's later passes: a
// copy of the item a new one would copy (the first of a newest-first feed, with a higher id where the links
// carry one), its article stored once by the second pass and nothing by the third. Where every link names
// an article of one site by a number, the scheme compares those ids (比较文章ID); where the feed writes
// "&amp;" in its links, the shared parts are read as a browser reads them. openings: the items' start tags.
std::optional<ProposedScheme> ProvenShape(std::string_view page, const ItemShape& shape,
                                          const std::vector<std::string>& written,
                                          const std::vector<Hit>& openings, MatchBudget& budget) {
  const std::vector<AddressPart> parts = ShapeOf(written);
  const std::string host = UrlHost(DecodeAmpersands(written.front()));
  const bool oneSite =
      !host.empty() && std::all_of(written.begin(), written.end(), [&](const std::string& w) {
        return UrlHost(DecodeAmpersands(w)) == host;
      });
  const int idPart = parts.empty() || !oneSite ? -1 : ArticleIdPart(parts, IdOrder::kFalling);
  const bool escaped = std::any_of(written.begin(), written.end(),
                                   [](const std::string& w) { return DecodeAmpersands(w) != w; });
  if (escaped && parts.empty()) return std::nullopt;
  const AddressExpression address = idPart >= 0 || escaped ? ShapedAddress(parts) : AddressExpression{};
  const int firstGroup = shape.titleFirst ? 2 : 1;
  ProposedScheme scheme = ItemScheme(shape.root, shape.item, shape.kind, shape.titleFirst, address);
  if (idPart >= 0) {
    const auto varying = std::count_if(parts.begin(), parts.begin() + idPart,
                                       [](const AddressPart& p) { return p.kind != AddressPart::kFixed; });
    scheme.type = kRisingId;
    scheme.uindex = std::to_string(firstGroup + static_cast<int>(varying));
  }
  FirstPassRun first = RunFirstPass(scheme, page, &budget);
  if (budget.spent || first.articles.size() != written.size()) return std::nullopt;
  scheme.articles = first.articles;

  // A feed adds its items at the top; one whose ids rise down the items adds them at the bottom.
  bool atTop = true;
  std::string newId;
  if (scheme.type == kRisingId) {
    std::int64_t highest = 0;
    for (const ProposedArticle& a : scheme.articles)
      highest = std::max<std::int64_t>(highest, ToInteger(a.id));
    newId = std::to_string(highest + 1);
    atTop = ToInteger(scheme.articles.front().id) >= ToInteger(scheme.articles.back().id);
  }
  const std::optional<std::pair<std::size_t, std::size_t>> copied =
      ItemAt(page, shape.item, (atTop ? openings.front() : openings.back()).at);
  if (!copied) return std::nullopt;
  const ProposedArticle& article = atTop ? scheme.articles.front() : scheme.articles.back();
  const std::string_view markup = page.substr(copied->first, copied->second - copied->first);
  // The copy must be of the article the scheme read from that item.
  if (markup.find(article.title) == std::string_view::npos) return std::nullopt;
  scheme.proof = CopyRow(page, static_cast<std::uint32_t>(copied->first),
                         static_cast<std::uint32_t>(copied->second), atTop, article, newId);
  if (ProveLaterPasses(scheme, page, scheme.proof, first, budget) != LaterProof::kProven) return std::nullopt;
  return scheme;
}

}  // namespace

bool LooksLikeFeed(std::string_view page) { return !FeedRoot(page).empty(); }

std::optional<ProposedScheme> FeedScheme(std::string_view page, MatchBudget& budget) {
  const std::string_view root = FeedRoot(page);
  if (root.empty()) return std::nullopt;
  const auto sound = [](const std::vector<ProposedArticle>& articles, std::size_t items) {
    // Every article with a title and a web address, none more than the items.
    return !articles.empty() && articles.size() <= items &&
           std::all_of(articles.begin(), articles.end(), [](const ProposedArticle& a) {
             return !a.title.empty() &&
                    (StartsCaseFree(a.url, "http://") || StartsCaseFree(a.url, "https://"));
           });
  };
  std::optional<ProposedScheme> best;
  for (const std::string_view item : {"entry", "item"}) {
    const std::vector<Hit> openings = MatchAll(Opening(item), page, budget);
    const std::size_t items = openings.size();
    if (budget.spent || items == 0) continue;
    const std::vector<LinkKind> kinds = item == "entry"
                                            ? std::vector<LinkKind>{LinkKind::kAtomLink}
                                            : std::vector<LinkKind>{LinkKind::kRssLink, LinkKind::kGuid};
    for (const LinkKind kind : kinds) {
      for (const bool titleFirst : {true, false}) {
        ProposedScheme scheme = ItemScheme(root, item, kind, titleFirst, {});
        scheme.articles = FirstPassArticles(scheme, page, &budget);
        if (budget.spent) return best;
        if (!sound(scheme.articles, items)) continue;
        std::vector<std::string> written;
        for (const ProposedArticle& a : scheme.articles) written.push_back(a.url);
        const std::optional<ProposedScheme> proven =
            ProvenShape(page, {root, item, kind, titleFirst}, written, openings, budget);
        if (budget.spent) return best;
        if (!proven) continue;
        if (!best || proven->articles.size() > best->articles.size()) best = proven;
        if (best->articles.size() == items) return best;  // every item: no other shape can do better
      }
    }
  }
  return best;
}

std::vector<std::string> AnnouncedFeeds(const PageModel& model, std::string_view base,
                                        std::string_view address, std::size_t limit) {
  std::vector<std::string> feeds;
  const std::string site = UrlHost(address);
  for (const Element& e : model.elements) {
    if (feeds.size() >= limit) break;
    if (e.tag != "link") continue;
    const Attribute* rel = e.Find("rel");
    const Attribute* type = e.Find("type");
    const Attribute* href = e.Find("href");
    if (rel == nullptr || type == nullptr || href == nullptr || !href->hasValue) continue;
    if (Lower(TrimSpace(model.Value(*rel))).find("alternate") == std::string::npos) continue;
    const std::string kind = Lower(TrimSpace(model.Value(*type)));
    if (kind != "application/rss+xml" && kind != "application/atom+xml") continue;
    const std::string_view value = TrimSpace(model.Value(*href));
    if (value.empty()) continue;
    std::string url = ResolveRedirect(base, DecodeAmpersands(value));
    if (url.empty() || site.empty() || UrlHost(url) != site) continue;
    if (std::find(feeds.begin(), feeds.end(), url) == feeds.end()) feeds.push_back(std::move(url));
  }
  return feeds;
}

}  // namespace qw::propose
