#pragma once
// Every kind of channel the program can push to, each one entry: the fields the options window asks for,
// the request its service documents, how its answer tells a delivery from a refusal worth another try and
// from one that will never succeed, and the service's own limits (the text it takes, the size of a request,
// how often it may be called).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "push/push_channel.h"
#include "push/push_message.h"
#include "push/push_transport.h"

namespace qw {

// One field of a kind, as the options window asks for it.
struct PushField {
  std::string key;      // the config key
  std::string caption;  // GBK
  std::string preset;   // UTF-8; what a new channel starts with
  bool secret = false;  // never shown in texts, logs or errors
  bool optional = false;
  // The words the field takes, offered in a list; empty for free text.
  std::vector<std::string> choices{};
};

// What a service's answer means for the message.
enum class PushVerdict {
  kDelivered,
  // Worth another try later: the service could not be reached, timed out, was busy or asked to slow down.
  kRetry,
  // The service will never take it as it stands (a wrong key, a keyword its robot wants): given up at once.
  kFinal,
};

struct PushKind {
  std::string kind;
  std::string caption;  // GBK
  std::vector<PushField> fields;
  // The request for the channel's message, its text within limit. Called only with every field that is not
  // optional filled in; nothing, with error saying why (GBK), when it cannot be made.
  std::optional<PushRequest> (*build)(const PushChannel& channel, const PushMessage& message,
                                      std::int64_t nowMs, TextLimit limit, std::string& error) = nullptr;
  // What the text takes at most, as the service counts it once the text is made plain for it.
  TextLimit text{};
  // What the whole body sent may take (bytes); 0 for no limit of its own.
  std::size_t requestBytes = 0;
  // A service that answers 2xx to every request says in this field of its JSON body whether it took the
  // message (ok), and which codes mean it never will.
  const char* codeField = nullptr;
  int ok = 0;
  std::vector<int> permanent{};
  // The least time between two messages of one channel, as the service's rate allows.
  std::chrono::milliseconds pace{0};
  // What an answer means, for a service that answers otherwise than over HTTP; nullptr for the HTTP rule
  // (JudgeAnswer).
  PushVerdict (*judge)(const PushAnswer& answer) = nullptr;
};

// Every kind, in the order the options window lists them.
const std::vector<PushKind>& PushKinds();
const PushKind* FindPushKind(std::string_view kind);

// The channel's fields checked as the options window saves it: a field with choices holds one of them, in
// any letter case, spaces around it aside. "" when it is fine, otherwise why not (GBK).
std::string CheckPushChannel(const PushChannel& channel);

// The request for the channel; nothing, with error saying which field is missing or wrong (GBK), when it
// cannot be made. nowMs is the time a signature is made for.
std::optional<PushRequest> BuildPushRequest(const PushChannel& channel, const PushMessage& message,
                                            std::int64_t nowMs, std::string& error);

// What the service's answer means: a 2xx (with the service's own code saying so where it has one) is a
// delivery; no answer, 408, 429, 5xx and codes the service does not document as permanent are worth another
// try; every other refusal is final. For mail, a refusal of the server (an SMTP 5xx reply) is final.
PushVerdict JudgeAnswer(const std::string& kind, const PushAnswer& answer);

// The service's answer as the status box and the channel list tell it, GBK: the status and the start of the
// body, or why no answer came, with the channel's secrets hidden before it is cut to 200 characters.
std::string AnswerSummary(const PushAnswer& answer, const std::vector<std::string>& secrets);

// Helpers of the signed kinds, open for their tests.
std::string Base64(std::string_view bytes);
std::string HmacSha256(std::string_view key, std::string_view message);
std::string UrlEncoded(std::string_view text);

}  // namespace qw
