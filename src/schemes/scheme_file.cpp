#include "schemes/scheme_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "extract/pipeline.h"
#include "keywords/keyword_entries.h"
#include "keywords/title_judge.h"
#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw {
namespace {

// Written, keys keep the order they are written in, so the file reads in the order of the editor's fields.
using Json = nlohmann::ordered_json;
// Read, keys are found by name: the order of a scheme's keys means nothing to the reader, and an ordered
// object finds a key by a linear search, which a file of many keys turns into hours.
using ReadJson = nlohmann::json;

constexpr char kFormat[] = "quillwatch-schemes";

// A field as the file names it and as the editor captions it; messages give both.
struct Field {
  const char* key;
  const char* caption;
};
constexpr Field kName{"name", "方案名称"};
constexpr Field kCategory{"category", "类别"};
constexpr Field kEncoding{"encoding", "编码"};
constexpr Field kUrl{"url", "监控网址"};
constexpr Field kAgent{"agent", "模拟浏览"};
constexpr Field kCookie{"cookie", "COOKIE"};
constexpr Field kBefore{"before", "采集前"};
constexpr Field kAfter{"after", "采集后"};
constexpr Field kExpression{"expression", "正则匹配"};
constexpr Field kMode{"mode", "判断模式"};
constexpr Field kTitleIndex{"titleIndex", "标题索引"};
constexpr Field kIdIndex{"idIndex", "文章id索引"};
constexpr Field kSpareIndex{"spareIndex", "备用索引"};
constexpr Field kTemplate{"template", "合成网址"};
constexpr Field kOptions{"options", "选项"};

constexpr char kNewestOnTopName[] = "时间倒序";
constexpr char kNewestAtBottomName[] = "时间正序";
constexpr char kRisingIdName[] = "比较文章ID";

const char* ModeName(int mode) {
  if (mode == kNewestAtBottom) return kNewestAtBottomName;
  if (mode == kRisingId) return kRisingIdName;
  return kNewestOnTopName;
}

// "第 2 个方案「name」的 正则匹配（expression）" + what, as a GBK message. nameUtf8 is how the file or the
// database names the scheme, shown as well as it converts.
std::string Problem(std::size_t index, std::string_view nameUtf8, const Field& field, std::string_view what) {
  std::string text = "第 " + std::to_string(index + 1) + " 个方案";
  if (!nameUtf8.empty()) text.append("「").append(nameUtf8).append("」");
  text.append("的 ").append(field.caption).append("（").append(field.key).append("）").append(what);
  return Utf8ToGbk(text);
}

// The first character of a UTF-8 text that has no GBK form, as its code point ("U+1F600"): the message is
// GBK itself, so it cannot show the character.
std::string FirstCharacterWithoutGbk(std::string_view utf8) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const std::string_view character = utf8.substr(i, length);
    if (lead == 0 || !ExactGbk(character)) {
      char32_t code = length == 1 ? lead : lead & (0x7F >> length);
      for (std::size_t k = 1; k < character.size(); ++k) code = (code << 6) | (character[k] & 0x3F);
      char text[16];
      std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
      return text;
    }
    i += length;
  }
  return {};
}

bool EqualAsciiCaseFree(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

// Why the reader refuses a scheme's expression (GBK), as UTF-8 text: it does not compile.
std::optional<std::string> ExpressionProblem(const std::string& expression) {
  if (const std::optional<std::string> error = PatternError(expression)) return "无法编译：" + *error;
  return std::nullopt;
}

// Why the reader refuses a scheme's options (GBK), as UTF-8 text: a keyword list the editor would not save.
std::optional<std::string> KeywordListProblem(const SchemeOptions& options) {
  for (const std::string_view list : {kWatchOption, kMuteOption}) {
    const auto found = options.find(std::string(list));
    if (found == options.end()) continue;
    if (const std::optional<KeywordProblem> problem = CheckKeywordLines(found->second)) {
      return "「" + std::string(list) + "」第 " + std::to_string(problem->line) + " 行「" +
             GbkToUtf8(problem->text) + "」无法编译：" + GbkToUtf8(problem->reason);
    }
  }
  return std::nullopt;
}

// Writes one scheme's fields; stops at the first text without an exact UTF-8 form, and refuses what the
// reader would refuse, so that a written file can always be read back.
class SchemeWriter {
 public:
  SchemeWriter(std::size_t index, const SchemeRecord& scheme) : index_(index), scheme_(scheme) {}

  Json Write(bool withCookie) {
    Text(kName, scheme_.name);
    Text(kCategory, scheme_.category);
    json_[kEncoding.key] = scheme_.gbk ? "GBK" : "UTF-8";
    Text(kUrl, scheme_.url);
    Text(kAgent, scheme_.agent);
    if (withCookie) Text(kCookie, scheme_.cookie);
    Text(kBefore, scheme_.before);
    Text(kAfter, scheme_.after);
    Text(kExpression, scheme_.expression);
    json_[kMode.key] = ModeName(scheme_.mode);
    Index(kTitleIndex, scheme_.titleIndex);
    Index(kIdIndex, scheme_.idIndex);
    Index(kSpareIndex, scheme_.spareIndex);
    Text(kTemplate, scheme_.urlTemplate);
    Json options = Json::object();
    for (const auto& [name, value] : scheme_.options) {
      if (value.empty()) continue;  // an option left at its default is not stored either
      const std::optional<std::string> key = Utf8Of(kOptions, name);
      const std::optional<std::string> text = Utf8Of(kOptions, value);
      if (key && text) options[*key] = *text;
    }
    json_[kOptions.key] = std::move(options);
    if (error_.empty()) {
      if (const std::optional<std::string> problem = ExpressionProblem(scheme_.expression)) {
        error_ = Problem(index_, GbkToUtf8(scheme_.name), kExpression, *problem);
      } else if (const std::optional<std::string> problem = KeywordListProblem(scheme_.options)) {
        error_ = Problem(index_, GbkToUtf8(scheme_.name), kOptions, *problem);
      }
    }
    return std::move(json_);
  }

  const std::string& Error() const { return error_; }

 private:
  std::optional<std::string> Utf8Of(const Field& field, const std::string& gbk) {
    if (!error_.empty()) return std::nullopt;
    std::optional<std::string> utf8 = ExactUtf8(gbk);
    if (!utf8) {
      error_ = Problem(index_, GbkToUtf8(scheme_.name), field, "含有不成字符的字节，无法原样导出");
    } else if (utf8->size() > kSchemeTextLimit / 8 && Json(*utf8).dump().size() > kSchemeTextLimit) {
      error_ = Problem(index_, GbkToUtf8(scheme_.name), field,
                       "超过 " + std::to_string(kSchemeTextLimit >> 20) + " MiB，方案文件存不下");
      utf8.reset();
    }
    return utf8;
  }
  void Text(const Field& field, const std::string& gbk) {
    if (std::optional<std::string> utf8 = Utf8Of(field, gbk)) json_[field.key] = std::move(*utf8);
  }
  void Index(const Field& field, const std::optional<int>& value) {
    json_[field.key] = value ? Json(*value) : Json(nullptr);
  }

  std::size_t index_;
  const SchemeRecord& scheme_;
  Json json_ = Json::object();
  std::string error_;
};

// Reads one scheme's fields; stops at the first refusal.
class SchemeReader {
 public:
  SchemeReader(std::size_t index, const ReadJson& json) : index_(index), json_(json) {
    const auto name = json.find(kName.key);
    if (name != json.end() && name->is_string()) nameUtf8_ = name->get<std::string>();
  }

  SchemeRecord Read() {
    SchemeRecord s;
    Text(kName, s.name);
    if (Text(kCategory, s.category)) {
      s.category = Trim(s.category);
      if (s.category.find_first_of("<>\r\n") != std::string::npos) {
        Refuse(kCategory, "含有 < 、> 或换行，类别列表中存不下这样的名称");
      }
    }
    if (const ReadJson* encoding = Find(kEncoding)) {
      if (encoding->is_string() && EqualAsciiCaseFree(encoding->get_ref<const std::string&>(), "GBK")) {
        s.gbk = true;
      } else if (encoding->is_string() &&
                 EqualAsciiCaseFree(encoding->get_ref<const std::string&>(), "UTF-8")) {
        s.gbk = false;
      } else {
        Refuse(kEncoding, "应为 \"GBK\" 或 \"UTF-8\"");
      }
    }
    Text(kUrl, s.url);
    Text(kAgent, s.agent);
    Text(kCookie, s.cookie, /*required=*/false);
    Text(kBefore, s.before);
    Text(kAfter, s.after);
    if (Text(kExpression, s.expression)) {
      if (const std::optional<std::string> problem = ExpressionProblem(s.expression)) {
        Refuse(kExpression, *problem);
      }
    }
    if (const ReadJson* mode = Find(kMode)) {
      const std::string name = mode->is_string() ? mode->get<std::string>() : std::string();
      if (name == kNewestOnTopName) {
        s.mode = kNewestOnTop;
      } else if (name == kNewestAtBottomName) {
        s.mode = kNewestAtBottom;
      } else if (name == kRisingIdName) {
        s.mode = kRisingId;
      } else {
        Refuse(kMode, "应为 时间倒序、时间正序 或 比较文章ID");
      }
    }
    Index(kTitleIndex, s.titleIndex);
    Index(kIdIndex, s.idIndex);
    Index(kSpareIndex, s.spareIndex);
    Text(kTemplate, s.urlTemplate);
    Options(s.options);
    return s;
  }

  const std::string& Error() const { return error_; }

 private:
  void Refuse(const Field& field, std::string_view what) {
    if (error_.empty()) error_ = Problem(index_, nameUtf8_, field, what);
  }

  // The field, or nothing (and the refusal) when the scheme lacks it.
  const ReadJson* Find(const Field& field, bool required = true) {
    if (!error_.empty()) return nullptr;
    const auto found = json_.find(field.key);
    if (found != json_.end()) return &*found;
    if (required) Refuse(field, "缺失");
    return nullptr;
  }

  std::optional<std::string> Gbk(const Field& field, const ReadJson& value, std::string_view what = {}) {
    if (!value.is_string()) {
      Refuse(field, std::string(what) + "应为文字");
      return std::nullopt;
    }
    const std::string& utf8 = value.get_ref<const std::string&>();
    std::optional<std::string> gbk = ExactGbk(utf8);
    if (!gbk) {
      Refuse(field, std::string(what) + "含有 GBK 中没有的字符「" + FirstCharacterWithoutGbk(utf8) + "」");
    }
    return gbk;
  }

  bool Text(const Field& field, std::string& out, bool required = true) {
    const ReadJson* value = Find(field, required);
    if (value == nullptr) return false;
    std::optional<std::string> gbk = Gbk(field, *value);
    if (!gbk) return false;
    out = std::move(*gbk);
    return true;
  }

  // A group number: a whole number, the same as digits in a text, or null (or "") for a box left empty.
  void Index(const Field& field, std::optional<int>& out) {
    const ReadJson* value = Find(field);
    if (value == nullptr || value->is_null()) return;
    if (value->is_number_unsigned()) {
      if (value->get<std::uint64_t>() <= INT_MAX) {
        out = static_cast<int>(value->get<std::uint64_t>());
        return;
      }
    } else if (value->is_number_integer()) {
      if (value->get<std::int64_t>() >= INT_MIN) {
        out = static_cast<int>(value->get<std::int64_t>());
        return;
      }
    } else if (value->is_string()) {
      std::string_view text = value->get_ref<const std::string&>();
      if (text.empty()) return;
      const bool negative = text.front() == '-';
      if (negative) text.remove_prefix(1);
      if (!text.empty() && text.size() <= 9 &&
          std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        out = (negative ? -1 : 1) * std::stoi(std::string(text));
        return;
      }
    }
    Refuse(field, "不是数字（应为整数，留空写 null）");
  }

  void Options(SchemeOptions& out) {
    const ReadJson* options = Find(kOptions, /*required=*/false);
    if (options == nullptr) return;
    if (!options->is_object()) {
      Refuse(kOptions, "应为名称与文字的对照（JSON 对象）");
      return;
    }
    for (const auto& [key, value] : options->items()) {
      const std::string label = "「" + key + "」";
      const std::optional<std::string> name = Gbk(kOptions, ReadJson(key), label);
      const std::optional<std::string> text = Gbk(kOptions, value, label);
      if (!name || !text) return;
      if (!name->empty() && !text->empty()) out[*name] = *text;
    }
    // Keyword lists are checked as the editor checks them on save: a file brings no expression that could
    // not have been typed.
    if (const std::optional<std::string> problem = KeywordListProblem(out)) Refuse(kOptions, *problem);
  }

  std::size_t index_;
  const ReadJson& json_;
  std::string nameUtf8_;
  std::string error_;
};

SchemeFileContents Refused(std::string_view utf8Message) { return {{}, Utf8ToGbk(utf8Message)}; }

// The length of the longest JSON text in bytes, quotes and escapes included, found without parsing; the
// bytes of a file that is no JSON give some length, and the parser then refuses the file.
std::size_t LongestText(std::string_view bytes) {
  std::size_t longest = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '"') continue;
    const std::size_t start = i;
    for (++i; i < bytes.size() && bytes[i] != '"'; ++i) {
      if (bytes[i] == '\\') ++i;
    }
    longest = std::max(longest, i - start + 1);
  }
  return longest;
}

// The file's bytes as the parser takes them, one at a time; every 64 KiB it notes how far it has come.
class Cursor {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  Cursor() = default;
  Cursor(const char* at, const char** reached) : at_(at), reached_(reached) {}
  reference operator*() const { return *at_; }
  Cursor& operator++() {
    if ((reinterpret_cast<std::uintptr_t>(++at_) & 0xFFFF) == 0) *reached_ = at_;
    return *this;
  }
  Cursor operator++(int) {
    Cursor before = *this;
    ++*this;
    return before;
  }
  bool operator==(const Cursor& other) const { return at_ == other.at_; }

 private:
  const char* at_ = nullptr;
  const char** reached_ = nullptr;
};

// Builds one scheme's JSON value from the parser's events.
class SchemeBuilder {
 public:
  void Start() {
    root_ = ReadJson::object();
    open_.assign(1, &root_);
  }
  bool Building() const { return !open_.empty(); }
  void Value(ReadJson value) { Place(std::move(value)); }
  void Open(ReadJson container) { open_.push_back(Place(std::move(container))); }
  // True when the scheme itself closed.
  bool Close() {
    open_.pop_back();
    return open_.empty();
  }
  void Key(std::string& key) { key_ = std::move(key); }
  const ReadJson& Scheme() const { return root_; }

 private:
  ReadJson* Place(ReadJson value) {
    ReadJson& into = *open_.back();
    if (into.is_array()) {
      into.push_back(std::move(value));
      return &into.back();
    }
    ReadJson& slot = into[key_];
    slot = std::move(value);
    return &slot;
  }

  ReadJson root_;
  // The containers still open, the scheme first; an object's entries never move.
  std::vector<ReadJson*> open_;
  std::string key_;
};

// Reads a scheme file in one pass over its bytes, without ever holding more of it than one scheme as JSON:
// each scheme is checked and kept as a record as soon as it closes. What a file may hold is bounded before
// anything is built from it (its nesting, its schemes, the values of one scheme), so that neither a deep nor
// a wide file costs more than its size.
class FileReader {
 public:
  FileReader(std::string_view bytes, const SchemeFileReading& reading)
      : bytes_(bytes), reading_(reading), reached_(bytes.data()), reported_(bytes.data()) {}

  SchemeFileContents Read() {
    const char* begin = bytes_.data();
    const char* end = begin + bytes_.size();
    ReadJson::sax_parse(Cursor(begin, &reached_), Cursor(end, &reached_), this);
    if (cancelled_) {
      SchemeFileContents contents = Refused("已取消");
      contents.cancelled = true;
      return contents;
    }
    if (!refusal_.empty()) return Refused(refusal_);
    if (!rootIsObject_ || !formatOk_)
      return Refused("这不是方案文件：缺少 \"format\": \"quillwatch-schemes\"");
    if (!version_.is_number_integer()) return Refused("方案文件缺少格式版本（version）");
    if (version_.is_number_unsigned() && version_.get<std::uint64_t>() > kSchemeFileVersion) {
      return Refused("方案文件的格式版本是 " + version_.dump() + "，比本程序新（本程序读取版本 " +
                     std::to_string(kSchemeFileVersion) + "），请先升级本程序");
    }
    if (version_.get<std::int64_t>() < 1) return Refused("方案文件的格式版本 " + version_.dump() + " 无效");
    if (!schemesIsArray_) return Refused("方案文件缺少方案列表（schemes）");
    if (!schemeError_.empty()) return {{}, schemeError_};
    return {std::move(schemes_), {}};
  }

  // The parser's events (nlohmann's SAX interface); false stops the parse.
  bool null() { return Scalar(ReadJson(nullptr)); }
  bool boolean(bool value) { return Scalar(ReadJson(value)); }
  bool number_integer(ReadJson::number_integer_t value) { return Scalar(ReadJson(value)); }
  bool number_unsigned(ReadJson::number_unsigned_t value) { return Scalar(ReadJson(value)); }
  bool number_float(ReadJson::number_float_t value, const std::string&) { return Scalar(ReadJson(value)); }
  bool string(std::string& value) { return Scalar(ReadJson(std::move(value))); }
  bool binary(ReadJson::binary_t&) { return Scalar(ReadJson()); }
  bool start_object(std::size_t) { return Open(ReadJson::object()); }
  bool start_array(std::size_t) { return Open(ReadJson::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(std::string& key) {
    if (!Step()) return false;
    if (depth_ == 1) {
      topKey_ = std::move(key);
    } else if (builder_.Building()) {
      if (!CountSchemeValue()) return false;
      builder_.Key(key);
    }
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    // A number too large for any type the parser keeps is the parser's out_of_range (406).
    refusal_ = e.id == 406 ? std::string("文件中有超出范围的数字，不是方案文件")
                           : "文件不是 UTF-8 的 JSON 文本（第 " + std::to_string(position) + " 字节处出错）";
    return false;
  }

 private:
  // Where the value now starting sits.
  enum class Place { kRoot, kTop, kSchemeEntry, kInScheme, kElsewhere };

  Place Here() const {
    if (depth_ == 0) return Place::kRoot;
    if (depth_ == 1) return Place::kTop;
    if (depth_ == 2 && inSchemes_) return Place::kSchemeEntry;
    if (builder_.Building()) return Place::kInScheme;
    return Place::kElsewhere;
  }

  // Checks for a stop and tells the progress, every few thousand events.
  bool Step() {
    if (++events_ % 4096 != 0) return true;
    if (reading_.stop.stop_requested()) {
      cancelled_ = true;
      return false;
    }
    if (reading_.progress && reached_ - reported_ >= (1 << 20)) {
      reported_ = reached_;
      reading_.progress(
          static_cast<int>((reached_ - bytes_.data()) * 100 / std::max<std::size_t>(bytes_.size(), 1)));
    }
    return true;
  }

  bool Refuse(std::string utf8) {
    refusal_ = std::move(utf8);
    return false;
  }

  bool CountSchemeValue() {
    if (++schemeValues_ <= kSchemeValueLimit) return true;
    return Refuse("第 " + std::to_string(schemeCount_) + " 个方案含有超过 " +
                  std::to_string(kSchemeValueLimit) + " 个值，不是方案文件");
  }

  // A new entry of the scheme list; false past the limit.
  bool StartEntry(bool isObject) {
    if (++schemeCount_ > kSchemeFileSchemeLimit) {
      return Refuse("文件中的方案超过 " + std::to_string(kSchemeFileSchemeLimit) + " 个，不是方案文件");
    }
    if (!schemeError_.empty()) return true;  // the first refusal stands; the rest is only parsed
    if (!isObject) {
      schemeError_ = Utf8ToGbk("第 " + std::to_string(schemeCount_) + " 个方案不是 JSON 对象");
      schemes_.clear();
      return true;
    }
    schemeValues_ = 0;
    builder_.Start();
    return true;
  }

  void TopValue(ReadJson value) {
    if (topKey_ == "format") {
      formatOk_ = value.is_string() && value.get_ref<const std::string&>() == kFormat;
    } else if (topKey_ == "version") {
      version_ = std::move(value);
    }
  }

  bool Scalar(ReadJson value) {
    if (!Step()) return false;
    switch (Here()) {
      case Place::kRoot:
        rootIsObject_ = false;
        break;
      case Place::kTop:
        TopValue(std::move(value));
        if (topKey_ == "schemes") schemesIsArray_ = false;
        break;
      case Place::kSchemeEntry:
        return StartEntry(false);
      case Place::kInScheme:
        if (!CountSchemeValue()) return false;
        builder_.Value(std::move(value));
        break;
      case Place::kElsewhere:
        break;
    }
    return true;
  }

  bool Open(ReadJson container) {
    if (!Step()) return false;
    if (depth_ >= kSchemeFileDepthLimit) {
      return Refuse("文件的 JSON 嵌套超过 " + std::to_string(kSchemeFileDepthLimit) + " 层，不是方案文件");
    }
    const bool isObject = container.is_object();
    switch (Here()) {
      case Place::kRoot:
        rootIsObject_ = isObject;
        break;
      case Place::kTop:
        // A key given twice counts as written last, as for any JSON object.
        TopValue(ReadJson(container));
        if (topKey_ == "schemes") {
          schemesIsArray_ = !isObject;
          inSchemes_ = !isObject;
          schemes_.clear();
          schemeError_.clear();
          schemeCount_ = 0;
        }
        break;
      case Place::kSchemeEntry:
        if (!StartEntry(isObject)) return false;
        break;
      case Place::kInScheme:
        if (!CountSchemeValue()) return false;
        builder_.Open(std::move(container));
        break;
      case Place::kElsewhere:
        break;
    }
    ++depth_;
    return true;
  }

  bool Close() {
    if (!Step()) return false;
    --depth_;
    if (depth_ == 1) {
      inSchemes_ = false;
    } else if (builder_.Building() && builder_.Close()) {
      SchemeReader reader(schemeCount_ - 1, builder_.Scheme());
      SchemeRecord scheme = reader.Read();
      if (!reader.Error().empty()) {
        schemeError_ = reader.Error();
        schemes_.clear();
      } else {
        schemes_.push_back(std::move(scheme));
      }
    }
    return true;
  }

  std::string_view bytes_;
  const SchemeFileReading& reading_;
  const char* reached_;
  const char* reported_;
  std::uint64_t events_ = 0;
  bool cancelled_ = false;
  std::string refusal_;  // UTF-8: a limit passed or the text is no JSON

  int depth_ = 0;
  std::string topKey_;
  bool rootIsObject_ = false;
  bool formatOk_ = false;
  ReadJson version_;
  bool schemesIsArray_ = false;
  bool inSchemes_ = false;
  std::size_t schemeCount_ = 0;
  std::size_t schemeValues_ = 0;
  SchemeBuilder builder_;
  std::vector<SchemeRecord> schemes_;
  std::string schemeError_;  // GBK: the first scheme refused
};

}  // namespace

SchemeFileText WriteSchemeFile(const std::vector<SchemeRecord>& schemes, bool withCookie) {
  Json list = Json::array();
  for (std::size_t i = 0; i < schemes.size(); ++i) {
    SchemeWriter writer(i, schemes[i]);
    Json scheme = writer.Write(withCookie);
    if (!writer.Error().empty()) return {{}, writer.Error()};
    list.push_back(std::move(scheme));
  }
  Json file = Json::object();
  file["format"] = kFormat;
  file["version"] = kSchemeFileVersion;
  file["schemes"] = std::move(list);
  // Two spaces of indent, characters as they are (not \u escapes), a final line break.
  return {file.dump(2) + "\n", {}};
}

SchemeFileContents ReadSchemeFile(std::string_view bytes, const SchemeFileReading& reading) {
  if (bytes.size() > kSchemeFileLimit) {
    return Refused("文件超过 " + std::to_string(kSchemeFileLimit >> 20) + " MiB，不是方案文件");
  }
  if (LongestText(bytes) > kSchemeTextLimit) {
    return Refused("文件中有超过 " + std::to_string(kSchemeTextLimit >> 20) + " MiB 的文字，不是方案文件");
  }
  FileReader reader(bytes, reading);
  return reader.Read();
}

}  // namespace qw
