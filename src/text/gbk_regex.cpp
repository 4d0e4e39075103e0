#include "text/gbk_regex.h"

#include <bitset>
#include <cstddef>
#include <exception>
#include <locale>
#include <utility>
#include <vector>

#include "text/gbk_text.h"

namespace qw {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Any second byte, and any first byte, as the engine reads them.
constexpr const char* kAnyByte = "[\\x00-\\xFF]";
constexpr const char* kAnyLead = "[\\x81-\\xFE]";

// Whether a byte of a well-formed GBK text could be the second byte of a character: 0x40 to 0xFE but 0x7F.
inline bool MayBeSecond(unsigned byte) { return byte >= 0x40 && byte != 0x7F; }

inline bool IsAsciiLetter(unsigned byte) { return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z'; }

inline bool IsAsciiAlnum(unsigned byte) { return IsAsciiLetter(byte) || (byte >= '0' && byte <= '9'); }

std::string Hex(unsigned byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  return {'\\', 'x', kDigits[(byte >> 4) & 0xF], kDigits[byte & 0xF]};
}

// A class's members, sorted by what they stand for.
struct SetParts {
  bool negated = false;
  // Members of one byte (0x00 to 0x80 and 0xFF, escapes such as \d and POSIX classes), as class text.
  std::string single;
  // Whether a single member could be a second byte.
  bool singleMayBeSecond = false;
  // A negated escape or POSIX class (\W, [:^alpha:]) among the members: every character of two bytes.
  bool allPairs = false;
  // First bytes named on their own (\xB6, \x80-\xFF): every character with that first byte.
  std::bitset<256> leads;
  // Two-byte characters and ranges of them, by code (first byte * 256 + second byte).
  std::vector<std::pair<unsigned, unsigned>> codes;
  bool HasPairs() const { return allPairs || leads.any() || !codes.empty(); }
};

enum class Kind {
  kLiteral,   // one byte that matches itself (code)
  kPair,      // a two-byte character (code)
  kLeadOnly,  // an escaped first byte with no second byte after it: left as written
  kWide,      // one byte of a set that takes first bytes too: ".", \D \W \S \H \V, a negated ASCII class
  kNarrow,    // one byte of ASCII: \d \w \s, a class of ASCII members
  kSet,       // a class that names two-byte characters or first bytes
  kOpen,
  kClose,
  kAlt,
  kQuantifier,
  kEndAnchor,  // $ \z \Z
  kOther,      // anything else, left as written
};

struct Token {
  Kind kind = Kind::kOther;
  std::string_view text;  // as written; empty for a byte spelled out from "\Q...\E"
  unsigned code = 0;
  // kNarrow: whether it may match a second byte. kWide: whether what it leaves out may be a second byte.
  bool mayBeSecond = false;
  // kQuantifier
  unsigned min = 0;
  bool unbounded = false;
  // kOpen: a group the match simply passes through (capturing, non-capturing, named, atomic, with flags).
  bool plain = false;
  bool hasAlternatives = false;
  std::size_t partner = kNone;    // kOpen and kClose: the other end
  std::size_t enclosing = kNone;  // kAlt: the group it divides
  std::size_t set = kNone;        // kSet: its members, in the list beside the tokens
};

struct Tokens {
  std::vector<Token> list;
  std::vector<SetParts> sets;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the hexadecimal escape at p[i] == 'x' (after the backslash): \xH, \xHH or \x{H...}. The value, or -1
// when it is not one byte; `next` is the index after it.
int ReadHex(std::string_view p, std::size_t i, std::size_t& next) {
  ++i;
  if (i < p.size() && p[i] == '{') {
    const std::size_t close = p.find('}', i);
    if (close == std::string_view::npos || close == i + 1) {
      next = i;
      return -1;
    }
    unsigned value = 0;
    for (std::size_t k = i + 1; k < close; ++k) {
      const int digit = HexValue(p[k]);
      if (digit < 0 || value > 0xFF) {
        next = close + 1;
        return -1;
      }
      value = value * 16 + static_cast<unsigned>(digit);
    }
    next = close + 1;
    return value <= 0xFF ? static_cast<int>(value) : -1;
  }
  int value = 0;
  std::size_t k = i;
  while (k < p.size() && k < i + 2 && HexValue(p[k]) >= 0) value = value * 16 + HexValue(p[k++]);
  next = k;
  return k == i ? -1 : value;
}

int SimpleEscapeValue(char e) {
  switch (e) {
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'f':
      return '\f';
    case 'e':
      return 0x1B;
    case 'a':
      return 0x07;
    default:
      return -1;
  }
}

// Adds the range lo..hi of codes (a byte or a two-byte character each) to the class.
void AddRange(SetParts& set, unsigned lo, unsigned hi) {
  const auto addSingles = [&set](unsigned a, unsigned b) {
    if (a > b) return;
    set.single += a == b ? Hex(a) : Hex(a) + "-" + Hex(b);
    if (a <= 0x7E && b >= 0x40) set.singleMayBeSecond = true;
    if (b >= 0x80) set.singleMayBeSecond = true;
  };
  if (hi <= 0xFF) {
    addSingles(lo, std::min(hi, 0x80u));
    for (unsigned b = std::max(lo, 0x81u); b <= std::min(hi, 0xFEu); ++b) set.leads.set(b);
    if (hi == 0xFF) addSingles(0xFF, 0xFF);
    return;
  }
  if (lo <= 0xFF) {
    addSingles(lo, 0x80);
    addSingles(0xFF, 0xFF);
  }
  set.codes.emplace_back(std::max(lo, 0x8100u), hi);
}

// One member value of a class at p[i]: a byte or a two-byte character. -1 for a member that is not a value
// (an escape such as \d, handled by the caller) or one this reader does not know.
long ReadSetValue(std::string_view p, std::size_t& i) {
  const unsigned char c = static_cast<unsigned char>(p[i]);
  if (c == '\\') {
    if (i + 1 >= p.size()) return -1;
    const char e = p[i + 1];
    if (e == 'x') {
      std::size_t next = 0;
      const int value = ReadHex(p, i + 1, next);
      if (value < 0) return -1;
      i = next;
      return value;
    }
    if (SimpleEscapeValue(e) >= 0) {
      i += 2;
      return SimpleEscapeValue(e);
    }
    const unsigned char ue = static_cast<unsigned char>(e);
    if (ue >= 0x80 || IsAsciiAlnum(ue)) return -1;
    i += 2;
    return ue;
  }
  if (IsGbkLead(c) && i + 1 < p.size()) {
    const unsigned code = c * 256u + static_cast<unsigned char>(p[i + 1]);
    i += 2;
    return code;
  }
  ++i;
  return c;
}

// Reads the class that opens at p[i] == '['. False when it holds something this reader does not know; `end`
// is then only a guess and the class is left as written.
bool ReadSet(std::string_view p, std::size_t i, std::size_t& end, SetParts& set) {
  std::size_t k = i + 1;
  if (k < p.size() && p[k] == '^') {
    set.negated = true;
    ++k;
  }
  bool known = true;
  bool first = true;
  while (k < p.size()) {
    const char c = p[k];
    if (c == ']' && !first) {
      end = k + 1;
      return known;
    }
    first = false;
    if (c == '[' && k + 1 < p.size() && (p[k + 1] == ':' || p[k + 1] == '=' || p[k + 1] == '.')) {
      const char kind = p[k + 1];
      const std::size_t close = p.find(std::string{kind, ']'}, k + 2);
      if (close == std::string_view::npos) break;
      if (kind != ':') {
        known = false;
      } else {
        const std::string_view name = p.substr(k + 2, close - k - 2);
        const bool negatedName = !name.empty() && name[0] == '^';
        const std::string_view bare = negatedName ? name.substr(1) : name;
        set.single.append(p.substr(k, close + 2 - k));
        if (negatedName) set.allPairs = true;
        if (negatedName || !(bare == "digit" || bare == "space" || bare == "blank" || bare == "cntrl")) {
          set.singleMayBeSecond = true;
        }
      }
      k = close + 2;
      continue;
    }
    if (c == '\\' && k + 1 < p.size()) {
      const char e = p[k + 1];
      switch (e) {
        case 'd':
        case 's':
        case 'h':
        case 'v':
          set.single.append(p.substr(k, 2));
          k += 2;
          continue;
        case 'w':
        case 'l':
        case 'u':
          set.single.append(p.substr(k, 2));
          set.singleMayBeSecond = true;
          k += 2;
          continue;
        case 'D':
        case 'S':
        case 'H':
        case 'V':
        case 'W':
        case 'L':
        case 'U':
          set.single.append(p.substr(k, 2));
          set.singleMayBeSecond = true;
          set.allPairs = true;
          k += 2;
          continue;
        default:
          break;
      }
    }
    const long lo = ReadSetValue(p, k);
    if (lo < 0) {
      known = false;
      k += (p[k] == '\\') ? 2 : 1;
      continue;
    }
    if (k + 1 < p.size() && p[k] == '-' && p[k + 1] != ']') {
      std::size_t after = k + 1;
      const long hi = ReadSetValue(p, after);
      if (hi < 0 || hi < lo) {
        known = false;  // left to the engine, which may refuse it
        k = after;
        continue;
      }
      k = after;
      AddRange(set, static_cast<unsigned>(lo), static_cast<unsigned>(hi));
      continue;
    }
    AddRange(set, static_cast<unsigned>(lo), static_cast<unsigned>(lo));
  }
  end = p.size();
  return false;
}

// Index after the ')' that closes a construct whose text runs to the first ')' from i (comments, calls).
std::size_t PastParen(std::string_view p, std::size_t i) {
  const std::size_t close = p.find(')', i);
  return close == std::string_view::npos ? p.size() : close + 1;
}

void AddQuoted(std::string_view quoted, std::vector<Token>& tokens) {
  // The bytes are written out again when the expression is put together; see LiteralText.
  for (std::size_t k = 0; k < quoted.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(quoted[k]);
    Token t;
    if (IsGbkLead(c) && k + 1 < quoted.size()) {
      t.kind = Kind::kPair;
      t.code = c * 256u + static_cast<unsigned char>(quoted[++k]);
    } else {
      t.kind = Kind::kLiteral;
      t.code = c;
    }
    tokens.push_back(std::move(t));
  }
}

// Splits the expression into the pieces the rewrite looks at. Together the texts of the tokens are the
// expression, except where "\Q...\E" holding two-byte characters is spelled out.
Tokens Tokenize(std::string_view p) {
  Tokens all;
  std::vector<Token>& tokens = all.list;
  std::size_t i = 0;
  const auto add = [&](Kind kind, std::size_t end) -> Token& {
    Token t;
    t.kind = kind;
    t.text = p.substr(i, end - i);
    i = end;
    tokens.push_back(std::move(t));
    return tokens.back();
  };
  while (i < p.size()) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == '\\') {
      if (i + 1 >= p.size()) {
        add(Kind::kOther, p.size());
        continue;
      }
      const unsigned char e = static_cast<unsigned char>(p[i + 1]);
      switch (e) {
        case 'Q': {
          const std::size_t close = p.find("\\E", i + 2);
          const std::size_t stop = close == std::string_view::npos ? p.size() : close;
          const std::string_view quoted = p.substr(i + 2, stop - i - 2);
          const std::size_t end = close == std::string_view::npos ? p.size() : close + 2;
          bool high = false;
          for (char q : quoted) high = high || static_cast<unsigned char>(q) >= 0x80;
          if (high) {
            AddQuoted(quoted, tokens);
            i = end;
          } else {
            add(Kind::kOther, end);
          }
          continue;
        }
        case 'x': {
          std::size_t next = 0;
          const int value = ReadHex(p, i + 1, next);
          add(value < 0 ? Kind::kOther : Kind::kLiteral, next).code = static_cast<unsigned>(value);
          continue;
        }
        case 'd':
        case 's':
        case 'h':
        case 'v':
          add(Kind::kNarrow, i + 2);
          continue;
        case 'w':
        case 'l':
        case 'u':
          add(Kind::kNarrow, i + 2).mayBeSecond = true;
          continue;
        case 'D':
        case 'S':
        case 'H':
        case 'V':
          add(Kind::kWide, i + 2);
          continue;
        case 'W':
        case 'L':
        case 'U':
          add(Kind::kWide, i + 2).mayBeSecond = true;
          continue;
        case 'z':
        case 'Z':
          add(Kind::kEndAnchor, i + 2);
          continue;
        case 'k':
        case 'g':
        case 'p':
        case 'P':
        case 'N': {
          std::size_t end = i + 2;
          if (end < p.size() && (p[end] == '{' || p[end] == '<' || p[end] == '\'')) {
            const char close = p[end] == '{' ? '}' : p[end] == '<' ? '>' : '\'';
            const std::size_t at = p.find(close, end + 1);
            end = at == std::string_view::npos ? p.size() : at + 1;
          } else if (end < p.size()) {
            if (e == 'g' && p[end] == '-') ++end;
            if (e == 'g') {
              while (end < p.size() && p[end] >= '0' && p[end] <= '9') ++end;
            } else if (e != 'N') {
              ++end;
            }
          }
          add(Kind::kOther, end);
          continue;
        }
        case 'c':
          add(Kind::kOther, std::min(i + 3, p.size()));
          continue;
        default:
          break;
      }
      if (SimpleEscapeValue(static_cast<char>(e)) >= 0) {
        add(Kind::kLiteral, i + 2).code = static_cast<unsigned>(SimpleEscapeValue(static_cast<char>(e)));
      } else if (IsGbkLead(e) && i + 2 < p.size()) {
        // The code is read before add moves i past the character.
        const unsigned code = e * 256u + static_cast<unsigned char>(p[i + 2]);
        add(Kind::kPair, i + 3).code = code;
      } else if (e >= 0x80 || !IsAsciiAlnum(e)) {
        add(Kind::kLiteral, i + 2).code = e;
      } else {
        std::size_t end = i + 2;
        if (e >= '0' && e <= '9') {
          while (end < p.size() && p[end] >= '0' && p[end] <= '9') ++end;
        }
        add(Kind::kOther, end);
      }
      continue;
    }
    if (c == '[') {
      SetParts set;
      std::size_t end = p.size();
      if (!ReadSet(p, i, end, set)) {
        add(Kind::kOther, end);
      } else if (set.HasPairs()) {
        add(Kind::kSet, end).set = all.sets.size();
        all.sets.push_back(std::move(set));
      } else if (set.negated) {
        add(Kind::kWide, end).mayBeSecond = set.singleMayBeSecond;
      } else {
        add(Kind::kNarrow, end).mayBeSecond = set.singleMayBeSecond;
      }
      continue;
    }
    if (c == '(') {
      if (i + 1 < p.size() && p[i + 1] == '?') {
        const std::size_t k = i + 2;
        const char q = k < p.size() ? p[k] : '\0';
        if (q == '#') {
          add(Kind::kOther, PastParen(p, k));
        } else if (q == ':' || q == '>') {
          add(Kind::kOpen, k + 1).plain = true;
        } else if (q == '=' || q == '!' || q == '|') {
          add(Kind::kOpen, k + 1);
        } else if (q == '<' && k + 1 < p.size() && (p[k + 1] == '=' || p[k + 1] == '!')) {
          add(Kind::kOpen, k + 2);
        } else if (q == '<' || q == '\'' || (q == 'P' && k + 1 < p.size() && p[k + 1] == '<')) {
          const char close = q == '\'' ? '\'' : '>';
          const std::size_t at = p.find(close, k + 1);
          add(Kind::kOpen, at == std::string_view::npos ? p.size() : at + 1).plain = true;
        } else if (q == '(') {
          add(Kind::kOpen, k + 1);
        } else {
          // Flags, "(?i)" on their own or "(?i-s:" opening a group; everything else (calls, recursion).
          std::size_t f = k;
          while (f < p.size() && (p[f] == 'i' || p[f] == 'm' || p[f] == 's' || p[f] == 'x' || p[f] == '-'))
            ++f;
          if (f < p.size() && p[f] == ':') {
            add(Kind::kOpen, f + 1).plain = true;
          } else {
            add(Kind::kOther, PastParen(p, k));
          }
        }
      } else {
        add(Kind::kOpen, i + 1).plain = true;
      }
      continue;
    }
    switch (c) {
      case ')':
        add(Kind::kClose, i + 1);
        continue;
      case '|':
        add(Kind::kAlt, i + 1);
        continue;
      case '.':
        add(Kind::kWide, i + 1);
        continue;
      case '$':
        add(Kind::kEndAnchor, i + 1);
        continue;
      case '*':
      case '+':
      case '?': {
        std::size_t end = i + 1;
        if (end < p.size() && (p[end] == '?' || p[end] == '+')) ++end;
        Token& t = add(Kind::kQuantifier, end);
        t.min = c == '+' ? 1 : 0;
        t.unbounded = c != '?';
        continue;
      }
      case '{': {
        std::size_t k = i + 1;
        unsigned min = 0;
        const std::size_t digits = k;
        while (k < p.size() && p[k] >= '0' && p[k] <= '9' && min < 100000) min = min * 10 + (p[k++] - '0');
        bool valid = k > digits && k < p.size();
        bool unbounded = false;
        if (valid && p[k] == ',') {
          ++k;
          unbounded = k < p.size() && p[k] == '}';
          while (k < p.size() && p[k] >= '0' && p[k] <= '9') ++k;
        }
        valid = valid && k < p.size() && p[k] == '}';
        if (!valid) {
          add(Kind::kLiteral, i + 1).code = '{';
          continue;
        }
        ++k;
        if (k < p.size() && (p[k] == '?' || p[k] == '+')) ++k;
        Token& t = add(Kind::kQuantifier, k);
        t.min = min;
        t.unbounded = unbounded;
        continue;
      }
      default:
        break;
    }
    if (c == '^') {
      add(Kind::kOther, i + 1);
    } else if (IsGbkLead(c) && i + 1 < p.size()) {
      const unsigned code = c * 256u + static_cast<unsigned char>(p[i + 1]);
      add(Kind::kPair, i + 2).code = code;
    } else {
      add(Kind::kLiteral, i + 1).code = c;
    }
  }
  return all;
}

// Joins an escaped first byte with the byte written after it into one character, and links the groups.
void Link(std::vector<Token>& tokens) {
  std::size_t kept = 0;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    Token& t = tokens[k];
    if (t.kind == Kind::kLiteral && IsGbkLead(static_cast<unsigned char>(t.code))) {
      if (k + 1 < tokens.size() && tokens[k + 1].kind == Kind::kLiteral) {
        t.kind = Kind::kPair;
        t.code = t.code * 256u + tokens[k + 1].code;
        ++k;
      } else {
        t.kind = Kind::kLeadOnly;
      }
    }
    tokens[kept++] = t;
  }
  tokens.resize(kept);
  std::vector<std::size_t> open;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (tokens[k].kind == Kind::kOpen) {
      open.push_back(k);
    } else if (tokens[k].kind == Kind::kClose && !open.empty()) {
      tokens[k].partner = open.back();
      tokens[open.back()].partner = k;
      open.pop_back();
    } else if (tokens[k].kind == Kind::kAlt && !open.empty()) {
      tokens[k].enclosing = open.back();
      tokens[open.back()].hasAlternatives = true;
    }
  }
}

bool QuantifiedAt(const std::vector<Token>& tokens, std::size_t k) {
  return k < tokens.size() && tokens[k].kind == Kind::kQuantifier;
}

// Whether the match can go on from token k only at a byte that is never a second byte (or at the end of the
// text): then a one-byte atom repeated just before k can stop only between characters, as it would if it took
// whole characters. The look ahead is bounded, so that a long expression is read in linear time; past the
// bound the answer is no, which only costs speed.
bool GoesOnOnlyBetweenCharacters(const std::vector<Token>& tokens, std::size_t k) {
  for (int steps = 0; k < tokens.size() && steps < 64; ++steps) {
    const Token& t = tokens[k];
    switch (t.kind) {
      case Kind::kAlt:
        if (t.enclosing == kNone) return false;
        k = tokens[t.enclosing].partner;
        if (k == kNone) return false;
        continue;
      case Kind::kClose:
        if (t.partner == kNone || !tokens[t.partner].plain || QuantifiedAt(tokens, k + 1)) return false;
        ++k;
        continue;
      case Kind::kOpen:
        if (!t.plain || t.hasAlternatives || t.partner == kNone) return false;
        if (QuantifiedAt(tokens, t.partner + 1) && tokens[t.partner + 1].min == 0) return false;
        ++k;
        continue;
      case Kind::kEndAnchor:
        return true;
      case Kind::kLiteral:
      case Kind::kNarrow:
        if (t.kind == Kind::kLiteral ? (MayBeSecond(t.code) || t.code >= 0x80) : t.mayBeSecond) return false;
        if (QuantifiedAt(tokens, k + 1) && tokens[k + 1].min == 0) {
          k += 2;  // it may match nothing; what follows it decides
          continue;
        }
        return true;
      default:
        return false;
    }
  }
  return false;
}

std::string PairText(unsigned code) {
  const unsigned lead = code >> 8;
  const unsigned trail = code & 0xFF;
  std::string text(1, static_cast<char>(lead));
  if (IsAsciiLetter(trail))
    return std::string("(?-i:").append(text).append(1, static_cast<char>(trail)).append(")");
  if (trail < 0x80) return text.append(Hex(trail));
  return text.append(1, static_cast<char>(trail));
}

// The characters lo..hi (codes of two bytes), never folded.
std::string CodeRangeText(unsigned lo, unsigned hi) {
  const unsigned lead1 = lo >> 8;
  const unsigned lead2 = hi >> 8;
  const unsigned trail1 = lo & 0xFF;
  const unsigned trail2 = hi & 0xFF;
  std::string text = "(?-i:";
  if (lo == hi) {
    text += Hex(lead1) + Hex(trail1);
  } else if (lead1 == lead2) {
    text += Hex(lead1) + "[" + Hex(trail1) + "-" + Hex(trail2) + "]";
  } else {
    text += Hex(lead1) + "[" + Hex(trail1) + "-\\xFF]|";
    if (lead1 + 1 < lead2)
      text.append("[")
          .append(Hex(lead1 + 1))
          .append("-")
          .append(Hex(lead2 - 1))
          .append("]")
          .append(kAnyByte)
          .append("|");
    text += Hex(lead2) + "[\\x00-" + Hex(trail2) + "]";
  }
  return text + ")";
}

std::string LeadClass(const std::bitset<256>& leads) {
  std::string text = "[";
  for (unsigned b = 0x81; b <= 0xFE; ++b) {
    if (!leads[b]) continue;
    unsigned e = b;
    while (e + 1 <= 0xFE && leads[e + 1]) ++e;
    text += e == b ? Hex(b) : Hex(b) + "-" + Hex(e);
    b = e;
  }
  return text + "]";
}

std::string SetText(const SetParts& set) {
  std::vector<std::string> codes;
  for (const auto& [lo, hi] : set.codes) codes.push_back(CodeRangeText(lo, hi));
  std::string text = "(?:";
  if (!set.negated) {
    std::vector<std::string> parts;
    if (!set.single.empty()) parts.push_back((set.allPairs ? "(?![\\x81-\\xFE])[" : "[") + set.single + "]");
    if (set.allPairs) {
      parts.push_back(std::string(kAnyLead) + kAnyByte);
    } else {
      if (set.leads.any()) parts.push_back(LeadClass(set.leads) + kAnyByte);
      parts.insert(parts.end(), codes.begin(), codes.end());
    }
    for (std::size_t k = 0; k < parts.size(); ++k) text += (k == 0 ? "" : "|") + parts[k];
    return text + ")";
  }
  text += "[^\\x81-\\xFE" + set.single + "]";
  std::bitset<256> allowed;
  for (unsigned b = 0x81; b <= 0xFE; ++b) allowed.set(b, !set.leads[b]);
  if (!set.allPairs && allowed.any()) {
    text += "|";
    if (!codes.empty()) {
      text += "(?!";
      for (std::size_t k = 0; k < codes.size(); ++k) text += (k == 0 ? "" : "|") + codes[k];
      text += ")";
    }
    text += LeadClass(allowed) + kAnyByte;
  }
  return text + ")";
}

// A byte that matches itself, as written or, from "\Q...\E", spelled out.
std::string_view LiteralText(const Token& t, std::string& storage) {
  if (!t.text.empty()) return t.text;
  storage = IsAsciiAlnum(t.code) ? std::string(1, static_cast<char>(t.code)) : Hex(t.code);
  return storage;
}

}  // namespace

std::string GbkRegexSource(std::string_view pattern) {
  Tokens all = Tokenize(pattern);
  std::vector<Token>& tokens = all.list;
  Link(tokens);
  std::string storage;
  std::string out;
  out.reserve(pattern.size() + 16);
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const Token& t = tokens[k];
    const bool quantified = QuantifiedAt(tokens, k + 1);
    switch (t.kind) {
      case Kind::kPair: {
        std::string text = PairText(t.code);
        if (quantified && text[0] != '(') text = std::string("(?:").append(text).append(")");
        out += text;
        break;
      }
      case Kind::kSet:
        out += SetText(all.sets[t.set]);
        break;
      case Kind::kWide:
        // Left as one byte where that cannot end inside a character: repeated without a count, in front of
        // something that never matches a second byte, and leaving out nothing that could be one.
        if (!t.mayBeSecond && quantified && tokens[k + 1].unbounded && tokens[k + 1].min <= 1 &&
            GoesOnOnlyBetweenCharacters(tokens, k + 2)) {
          out += t.text;
        } else {
          out += std::string("(?:") + kAnyLead + kAnyByte + "|(?!" + kAnyLead + ")";
          out += t.text;
          out += ")";
        }
        break;
      case Kind::kLiteral:
        out += LiteralText(t, storage);
        break;
      default:
        out += t.text;
        break;
    }
  }
  return out;
}

std::optional<boost::regex> CompileGbkRegex(std::string_view pattern, std::string* error) {
  const auto compile = [](const std::string& source, std::string* message) -> std::optional<boost::regex> {
    try {
      boost::regex re;
      re.imbue(std::locale::classic());
      // The std::string keeps a terminating byte behind the expression, which Boost 1.74's parser reads
      // when the expression ends inside a set range such as "[a-z".
      re.assign(source.data(), source.data() + source.size(), boost::regex::perl | boost::regex::icase);
      return re;
    } catch (const std::exception& e) {
      if (message != nullptr) *message = e.what();
      return std::nullopt;
    }
  };
  const std::string source = GbkRegexSource(pattern);
  std::optional<boost::regex> re = compile(source, error);
  if (!re && error != nullptr && source != pattern) {
    // The engine's message quotes the expression; quote the one the writer wrote when it fails as well.
    std::string asWritten;
    if (!compile(std::string(pattern), &asWritten)) *error = asWritten;
  }
  return re;
}

}  // namespace qw
