#include "propose/page_model.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "propose/parser_arena.h"
#include "text/gbk_text.h"

namespace qw::propose {
namespace {

// Beyond this many elements left open (a page that never closes its divs) the parse itself would take
// minutes; no list page a person reads comes anywhere near it.
constexpr int kDeepestNesting = 4000;

// Elements that never hold others, or that the parser closes when the next one of their kind begins: an
// unclosed one does not make the tree deeper.
bool ClosesItself(std::string_view name) {
  static constexpr std::array<std::string_view, 30> kNames = {
      "area",  "base",   "br",       "col", "embed", "hr",   "img",  "input", "link",  "meta",
      "param", "source", "track",    "wbr", "p",     "li",   "td",   "th",    "tr",    "dt",
      "dd",    "option", "optgroup", "a",   "html",  "head", "body", "tbody", "thead", "!doctype"};
  return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// How many elements the page leaves open at most, counted per tag name from its start and end tags. A count
// over the page's bytes, not a parse: it only decides whether the parser can be given the page.
bool NestsTooDeep(std::string_view page) {
  // Each name (letters, digits and "-", never a zero byte, 16 at most) packed into two words with zeros after
  // it, which tell it apart from every other: a page of millions of tags is counted without a string or a
  // hash of bytes per tag.
  struct Name {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const Name&) const = default;
  };
  struct NameHash {
    std::size_t operator()(const Name& n) const {
      return static_cast<std::size_t>((n.low * 0x9E3779B97F4A7C15ull) ^ (n.high * 0xC2B2AE3D27D4EB4Full));
    }
  };
  std::unordered_map<Name, int, NameHash> counted;
  for (std::size_t i = page.find('<'); i != std::string_view::npos && i + 1 < page.size();
       i = page.find('<', i + 1)) {
    std::size_t j = i + 1;
    const bool closing = page[j] == '/';
    if (closing) ++j;
    if (j >= page.size() || !IsAsciiLetter(page[j])) continue;
    char bytes[16] = {};
    std::size_t n = 0;
    while (j < page.size() && n < sizeof bytes &&
           (IsAsciiLetter(page[j]) || (page[j] >= '0' && page[j] <= '9') || page[j] == '-')) {
      bytes[n++] = AsciiLower(page[j++]);
    }
    Name name;
    std::memcpy(&name.low, bytes, 8);
    std::memcpy(&name.high, bytes + 8, 8);
    counted[name] += closing ? -1 : 1;
  }
  std::unordered_map<std::string, int> open;
  for (const auto& [name, count] : counted) {
    char bytes[16];
    std::memcpy(bytes, &name.low, 8);
    std::memcpy(bytes + 8, &name.high, 8);
    open[std::string(bytes, static_cast<std::size_t>(std::find(bytes, bytes + 16, '\0') - bytes))] = count;
  }
  int deepest = 0;
  for (const auto& [tag, count] : open) {
    if (count > 0 && !ClosesItself(tag)) deepest += count;
  }
  return deepest > kDeepestNesting;
}

// The parser reads UTF-8. The GBK page becomes a UTF-8 text of exactly the same length, every two-byte
// character standing in as one two-byte UTF-8 character, so that every position the parser reports is the
// position in the page. Characters are paired as the text operations pair them: a lead byte (0x81 to 0xFE)
// takes the byte after it; any other byte of 0x80 and above stands in as "?". The stand-in's texts mean
// nothing; texts are always read from the page.
std::string StandIn(std::string_view gbk) {
  std::string out(gbk);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (static_cast<unsigned char>(out[i]) < 0x80) continue;
    if (IsGbkLead(static_cast<unsigned char>(out[i])) && i + 1 < out.size()) {
      out[i] = static_cast<char>(0xC4);
      out[i + 1] = static_cast<char>(0x80);
      ++i;
    } else {
      out[i] = '?';
    }
  }
  return out;
}

// The stand-in's byte at index i of the page, as StandIn makes it: the second byte of a pair stands in as
// 0x80 whatever it is in the page.
char StandInByte(std::string_view gbk, std::size_t i) {
  const auto byte = static_cast<unsigned char>(gbk[i]);
  if (!IsCharStart(gbk, 0, i)) return static_cast<char>(0x80);
  if (byte < 0x80) return gbk[i];
  return IsGbkLead(byte) && i + 1 < gbk.size() ? static_cast<char>(0xC4) : '?';
}

// Children the proposal never looks into: program text, styles and what browsers show only without scripts.
bool Skipped(const GumboNode* node) {
  if (node->type == GUMBO_NODE_TEMPLATE) return true;
  if (node->type != GUMBO_NODE_ELEMENT) return false;
  switch (node->v.element.tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT:
      return true;
    default:
      return false;
  }
}

// The parse, or nothing when it outgrew its arena. Only trivially destroyed objects live in this frame.
GumboOutput* ParseInArena(ParserArena& arena, const GumboOptions& options, const std::string& buffer) {
  if (setjmp(arena.overrun) != 0) return nullptr;
  return gumbo_parse_with_options(&options, buffer.data(), buffer.size());
}

// Whether a node becomes an element or a text of the model (a text only if it lies in the page's bytes).
bool Kept(const GumboNode* node) {
  return node->type == GUMBO_NODE_TEXT || (node->type == GUMBO_NODE_ELEMENT && !Skipped(node));
}

// The children of an element or of the document.
const GumboVector& Children(const GumboNode* node) {
  return node->type == GUMBO_NODE_ELEMENT ? node->v.element.children : node->v.document.children;
}

// How many of the children become elements or texts of the model.
std::size_t KeptChildren(const GumboVector& children) {
  std::size_t kept = 0;
  for (unsigned i = 0; i < children.length; ++i)
    kept += Kept(static_cast<const GumboNode*>(children.data[i]));
  return kept;
}

// How many elements, texts and attributes the model will hold: its vectors are sized once, not doubled while
// the parser's tree still holds its memory.
struct Counts {
  std::size_t elements = 0;
  std::size_t texts = 0;
  std::size_t attributes = 0;
};

Counts CountKept(const GumboNode* root) {
  Counts counts;
  std::vector<const GumboNode*> stack{root};
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    if (node->type == GUMBO_NODE_TEXT) ++counts.texts;
    if (node != root && (node->type != GUMBO_NODE_ELEMENT || !Kept(node))) continue;
    if (node != root) {
      ++counts.elements;
      counts.attributes += node->v.element.attributes.length;
    }
    const GumboVector& children = Children(node);
    for (unsigned i = 0; i < children.length; ++i)
      stack.push_back(static_cast<const GumboNode*>(children.data[i]));
  }
  return counts;
}

// The places of the parsed text in memory, kept as numbers: the tree's pointers into the stand-in are only
// places once the parse is done, and the stand-in is gone before the model is built.
struct Place {
  std::uintptr_t at = 0;
  std::size_t size = 0;
};

class Builder {
 public:
  Builder(Place parsed, PageModel& model) : parsed_(parsed), model_(model) {}

  void Walk(const GumboNode* root) {
    const Counts counts = CountKept(root);
    model_.elements.reserve(counts.elements);
    model_.texts.reserve(counts.texts);
    model_.attributeStore.reserve(counts.attributes);
    // Every kept node but the document's own children is an element's child.
    model_.childStore.reserve(counts.elements + counts.texts);
    std::vector<std::pair<const GumboNode*, std::int32_t>> stack{{root, -1}};
    while (!stack.empty()) {
      const auto [node, parent] = stack.back();
      stack.pop_back();
      if (Skipped(node)) continue;
      if (node->type == GUMBO_NODE_TEXT) {
        AddText(node->v.text, parent);
        continue;
      }
      if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT) continue;
      std::int32_t self = parent;
      const GumboVector& children = Children(node);
      if (node->type == GUMBO_NODE_ELEMENT) {
        self = AddElement(node->v.element, parent);
        // The element's stretch of children, filled as they are reached.
        const std::size_t at = model_.childStore.size();
        model_.childStore.resize(at + KeptChildren(children));
        model_.elements[static_cast<std::size_t>(self)].children = {model_.childStore.data() + at, 0};
      }
      for (unsigned i = children.length; i > 0; --i) {
        stack.emplace_back(static_cast<const GumboNode*>(children.data[i - 1]), self);
      }
    }
  }

 private:
  bool Inside(const GumboStringPiece& piece) const {
    const auto at = reinterpret_cast<std::uintptr_t>(piece.data);
    return piece.data != nullptr && at >= parsed_.at && at - parsed_.at <= parsed_.size &&
           piece.length <= parsed_.size - (at - parsed_.at);
  }
  // The name as one of the model's names.
  std::string_view Named(std::string_view name) {
    const auto known = model_.names.find(name);
    return known != model_.names.end() ? *known : *model_.names.emplace(name).first;
  }
  std::uint32_t Offset(const char* at) const {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(at) - parsed_.at);
  }
  // The stand-in's bytes the parser read at this place, remade from the page.
  std::string StandInBytes(const GumboStringPiece& piece) const {
    std::string bytes(piece.length, '\0');
    for (std::size_t i = 0; i < piece.length; ++i)
      bytes[i] = StandInByte(model_.page, Offset(piece.data) + i);
    return bytes;
  }

  void AddText(const GumboText& text, std::int32_t parent) {
    if (!Inside(text.original_text) || text.original_text.length == 0) return;
    TextRun run;
    run.parent = parent;
    run.start = Offset(text.original_text.data);
    run.end = run.start + static_cast<std::uint32_t>(text.original_text.length);
    model_.texts.push_back(run);
    if (parent >= 0) AddChild(parent, {true, static_cast<std::int32_t>(model_.texts.size() - 1)});
  }

  // The next child in the parent's stretch, which holds room for every child the parser gave it.
  void AddChild(std::int32_t parent, NodeRef child) {
    std::span<const NodeRef>& children = model_.elements[static_cast<std::size_t>(parent)].children;
    const auto at = static_cast<std::size_t>(children.data() - model_.childStore.data()) + children.size();
    model_.childStore[at] = child;
    children = {children.data(), children.size() + 1};
  }

  std::int32_t AddElement(const GumboElement& source, std::int32_t parent) {
    Element e;
    e.parent = parent;
    if (source.tag != GUMBO_TAG_UNKNOWN) {
      e.tag = gumbo_normalized_tagname(source.tag);
    } else if (Inside(source.original_tag)) {
      const std::string original = StandInBytes(source.original_tag);
      GumboStringPiece name{original.data(), original.size()};
      gumbo_tag_from_original_text(&name);
      std::string lowered;
      for (std::size_t i = 0; i < name.length; ++i) lowered += AsciiLower(name.data[i]);
      e.tag = Named(lowered);
    }
    if (Inside(source.original_tag) && source.original_tag.length > 0) {
      e.start = Offset(source.original_tag.data);
      e.startTagEnd = e.start + static_cast<std::uint32_t>(source.original_tag.length);
    } else {
      e.start = e.startTagEnd = std::min<std::uint32_t>(source.start_pos.offset, parsed_.size);
    }
    if (Inside(source.original_end_tag) && source.original_end_tag.length > 0) {
      e.endTagStart = Offset(source.original_end_tag.data);
      e.endTagEnd = e.endTagStart + static_cast<std::uint32_t>(source.original_end_tag.length);
    } else {
      e.endTagStart = e.endTagEnd =
          std::clamp<std::uint32_t>(source.end_pos.offset, e.startTagEnd, parsed_.size);
    }
    const std::size_t firstAttribute = model_.attributeStore.size();
    for (unsigned i = 0; i < source.attributes.length; ++i) {
      const auto* a = static_cast<const GumboAttribute*>(source.attributes.data[i]);
      if (!Inside(a->original_name)) continue;
      Attribute attribute;
      attribute.name = Named(a->name);
      attribute.nameStart = Offset(a->original_name.data);
      if (Inside(a->original_value) && a->original_value.length > 0) {
        attribute.hasValue = true;
        std::uint32_t v = Offset(a->original_value.data);
        std::size_t n = a->original_value.length;
        const char open = StandInByte(model_.page, v);
        if ((open == '"' || open == '\'') && n >= 2 && StandInByte(model_.page, v + n - 1) == open) {
          attribute.quote = open;
          ++v;
          n -= 2;
        } else if (open == '"' || open == '\'') {
          continue;  // a value whose closing quote the page never wrote
        }
        attribute.valueStart = v;
        attribute.valueEnd = attribute.valueStart + static_cast<std::uint32_t>(n);
      }
      model_.attributeStore.push_back(attribute);
    }
    e.attributes = {model_.attributeStore.data() + firstAttribute, model_.attributeStore.size() - firstAttribute};
    model_.elements.push_back(e);
    const auto self = static_cast<std::int32_t>(model_.elements.size() - 1);
    if (parent >= 0) AddChild(parent, {false, self});
    return self;
  }

  Place parsed_;
  PageModel& model_;
};

}  // namespace

const Attribute* Element::Find(std::string_view name) const {
  for (const Attribute& a : attributes) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

ParseOutcome ParsePage(std::string_view gbkPage, PageModel& model) {
  model = PageModel{};
  model.page = gbkPage;
  if (NestsTooDeep(gbkPage)) return ParseOutcome::kTooDeep;
  std::string buffer = StandIn(gbkPage);
  ParserArena arena(ParserMemoryBudget(gbkPage.size()));
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;  // the page's faults are of no interest, and a broken page has many
  options.allocator = &ParserArena::Allocate;
  options.deallocator = &ParserArena::Release;
  options.userdata = &arena;
  GumboOutput* output = ParseInArena(arena, options, buffer);
  if (output == nullptr) return ParseOutcome::kTooLarge;  // the arena frees what the parser held
  const Place parsed{reinterpret_cast<std::uintptr_t>(buffer.data()), buffer.size()};
  std::string().swap(buffer);  // its memory is the model's now
  Builder(parsed, model).Walk(output->document);
  // The tree goes with the arena, all at once: walking it to free each node would cost as much as the walk.
  return ParseOutcome::kParsed;
}

std::size_t ParserMemoryBudget(std::size_t pageBytes) { return (32u << 20) + 16 * pageBytes; }

}  // namespace qw::propose
