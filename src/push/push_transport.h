#pragma once
// One request to a push service over libcurl: an HTTP POST, or a mail handed to an SMTP server. Bounded in
// time (connect 10 s, the whole exchange 30 s unless told) and in what it reads of the answer; a stop ends
// it at once. No redirect is followed and no proxy from the environment is used: the program talks only to
// the address the user gave.

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace qw {

struct PushLimits {
  std::chrono::milliseconds connect{10'000};
  std::chrono::milliseconds whole{30'000};
  // A CA file to trust besides the system's; tests set it.
  std::string caFile;
};

struct HttpPush {
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
};

struct MailPush {
  std::string server;  // host name
  int port = 465;
  std::string tls;  // "smtps", "starttls" or "none"; any other word sends nothing
  std::string user, password, from, to;
  // The certificates (a PEM file) the server's is checked against instead of the system's; "" for the
  // system's. The server's certificate and name are always checked under TLS.
  std::string cafile;
  // The whole mail: header block, empty line, body.
  std::string mail;
};

// One request to a service, of either shape.
using PushRequest = std::variant<HttpPush, MailPush>;

struct PushAnswer {
  // The request went out and an answer came (any status); for mail, the server took it.
  bool answered = false;
  // The HTTP status, or the SMTP server's last reply code (also when it refused).
  long status = 0;
  // The start of the answer's body, as it came.
  std::string body;
  // What a 429 or 503 asked for.
  std::optional<std::chrono::seconds> retryAfter;
  // Why no answer came (libcurl's words), UTF-8; "" when one did.
  std::string error;
};

PushAnswer PostHttp(const HttpPush& request, const PushLimits& limits, std::stop_token stop = {});
PushAnswer SendMail(const MailPush& request, const PushLimits& limits, std::stop_token stop = {});
PushAnswer Send(const PushRequest& request, const PushLimits& limits, std::stop_token stop = {});

}  // namespace qw
