#include "render/render_protocol.h"

#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>

namespace qw {
namespace {

using Json = nlohmann::json;

std::string Dump(const Json& object) {
  // A page or a cookie may hold bytes that are not UTF-8; they become U+FFFD rather than end the line.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Members a message may have: the protocol's own, and room for a few more of a later helper.
constexpr std::size_t kMostMembers = 32;

// Whether line has the shape of a message: one object, written without spaces around it, whose members are
// plain values (the protocol nests nothing) and not many. Looked at before the line is parsed, so that
// nesting or a flood of members from a broken or hostile helper never costs the parser memory beyond the
// line's own size.
bool MessageShaped(std::string_view line) {
  if (line.size() < 2 || line.front() != '{' || line.back() != '}') return false;
  std::size_t members = 0;
  for (std::size_t i = 1; i + 1 < line.size(); ++i) {
    switch (line[i]) {
      case '"':
        // Past the text: its end is the next quote not escaped by a backslash.
        for (i = line.find_first_of("\"\\", i + 1); i < line.size() && line[i] == '\\';
             i = line.find_first_of("\"\\", i + 2)) {
        }
        if (i >= line.size() - 1) return false;
        break;
      case '{':
      case '[':
      case '}':
      case ']':
        return false;
      case ',':
        if (++members >= kMostMembers) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

std::optional<Json> Parse(std::string_view line) {
  if (!MessageShaped(line)) return std::nullopt;
  Json object = Json::parse(line, nullptr, false);
  if (object.is_discarded() || !object.is_object()) return std::nullopt;
  return object;
}

// The member as T, or nothing when it is missing or of another kind. A text is moved out of object.
template <class T>
bool Read(Json& object, const char* name, T& out) {
  const auto found = object.find(name);
  if (found == object.end()) return false;
  if constexpr (std::is_same_v<T, std::string>) {
    if (!found->is_string()) return false;
    // Taken, not copied: a document may be tens of MiB.
    out = std::move(found->template get_ref<std::string&>());
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!found->is_boolean()) return false;
  } else if constexpr (std::is_unsigned_v<T>) {
    if (!found->is_number_unsigned()) return false;
  } else {
    if (!found->is_number_integer()) return false;
  }
  out = found->get<T>();
  return true;
}

}  // namespace

std::string EncodeRenderJob(const RenderJob& job) {
  return Dump(Json{{"id", job.id},
                   {"url", job.url},
                   {"ua", job.ua},
                   {"cookie", job.cookie},
                   {"encoding", job.encoding},
                   {"deadline_ms", job.deadlineMs},
                   {"quiet_ms", job.quietMs},
                   {"max_bytes", job.maxBytes}});
}

std::string EncodeRenderAnswer(const RenderAnswer& answer) {
  RenderAnswerLine line(answer.id);
  line.AppendHtml(answer.html);
  std::string text;
  for (const std::string& piece : line.Finish(answer)) text += piece;
  text.pop_back();
  return text;
}

RenderAnswerLine::RenderAnswerLine(std::uint64_t id)
    : pieces_{"{\"id\":" + std::to_string(id) + ",\"html\":\""} {}

void RenderAnswerLine::AppendHtml(std::string_view utf8) {
  if (utf8.empty()) return;
  // The piece as a JSON text, without its quotes: escaped and with bad bytes replaced as every other text
  // of the protocol is.
  std::string text = Dump(Json(utf8));
  text.pop_back();
  text.erase(0, 1);
  pieces_.push_back(std::move(text));
  htmlBytes_ += utf8.size();
}

std::vector<std::string> RenderAnswerLine::Finish(const RenderAnswer& rest) {
  std::string others = Dump(Json{{"cookies", rest.cookies},
                                 {"status", rest.status},
                                 {"deadline_hit", rest.deadlineHit},
                                 {"error", rest.error},
                                 {"engine_broke", rest.engineBroke}});
  others[0] = ',';
  pieces_.push_back("\"" + others + '\n');
  htmlBytes_ = 0;
  return std::exchange(pieces_, {});
}

std::optional<RenderJob> DecodeRenderJob(std::string_view line) {
  std::optional<Json> object = Parse(line);
  if (!object) return std::nullopt;
  RenderJob job;
  if (!Read(*object, "id", job.id) || !Read(*object, "url", job.url)) return std::nullopt;
  // The rest may be left out; each then keeps its default.
  Read(*object, "ua", job.ua);
  Read(*object, "cookie", job.cookie);
  Read(*object, "encoding", job.encoding);
  Read(*object, "deadline_ms", job.deadlineMs);
  Read(*object, "quiet_ms", job.quietMs);
  Read(*object, "max_bytes", job.maxBytes);
  return job;
}

std::optional<RenderAnswer> DecodeRenderAnswer(std::string_view line) {
  std::optional<Json> object = Parse(line);
  if (!object) return std::nullopt;
  RenderAnswer answer;
  if (!Read(*object, "id", answer.id)) return std::nullopt;
  Read(*object, "html", answer.html);
  Read(*object, "cookies", answer.cookies);
  Read(*object, "status", answer.status);
  Read(*object, "deadline_hit", answer.deadlineHit);
  Read(*object, "error", answer.error);
  Read(*object, "engine_broke", answer.engineBroke);
  return answer;
}

}  // namespace qw
