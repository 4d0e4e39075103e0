#pragma once
// What each kind of channel sends: the request its service documents, made from the channel's fields and a
// message, and how its answer tells a delivery from a refusal.

#include <cstdint>
#include <optional>
#include <string>

#include "push/push_channel.h"
#include "push/push_message.h"
#include "push/push_transport.h"

namespace qw {

struct PushRequest {
  bool isMail = false;
  HttpPush http;
  MailPush mail;
};

// The request for the channel; nothing, with error saying which field is missing (GBK), when it cannot be
// made. nowMs is the time a signature is made for.
std::optional<PushRequest> BuildPushRequest(const PushChannel& channel, const PushMessage& message,
                                            std::int64_t nowMs, std::string& error);

// Whether the service took the message: a 2xx status, and for services that answer every request with a
// status of their own in a JSON body, that status saying so.
bool PushAccepted(const std::string& kind, const PushAnswer& answer);

// The service's answer as the status box and the channel list tell it (UTF-8, shortened): the status and
// the start of the body, or why no answer came.
std::string AnswerSummary(const PushAnswer& answer);

// Helpers of the signed kinds, open for their tests.
std::string Base64(std::string_view bytes);
std::string HmacSha256(std::string_view key, std::string_view message);
std::string UrlEncoded(std::string_view text);

}  // namespace qw
