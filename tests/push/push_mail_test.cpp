// The mail kind through libcurl against an SMTP server of the test's own on loopback, in the clear, over
// SMTPS and after STARTTLS with a certificate the test makes: the envelope, the login, the headers, the
// encoded subject and the body; a server that cannot prove its name gets none of them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <thread>

#include <nlohmann/json.hpp>

#include "push/push_kinds.h"
#include "support/http_test_server.h"

namespace qw {
namespace {

std::string Unbase64(const std::string& text) {
  std::string out(text.size(), '\0');
  const int length =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  out.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
  while (!out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

// How a receiver speaks TLS: not at all, from the first byte (SMTPS), or after STARTTLS.
enum class Tls { kNone, kSmtps, kStartTls };

// One SMTP session at a time, answering every command with success and writing down what came; "<TLS>"
// marks where the session became encrypted.
class SmtpReceiver {
 public:
  explicit SmtpReceiver(Tls tls = Tls::kNone, const test::TlsIdentity* identity = nullptr) : tls_(tls) {
    if (identity != nullptr) context_ = identity->ServerContext();
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~SmtpReceiver() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
    if (context_ != nullptr) SSL_CTX_free(context_);
  }
  int Port() const { return port_; }
  std::string Transcript() {
    std::lock_guard lock(mutex_);
    return transcript_;
  }

 private:
  struct Session {
    int fd = -1;
    SSL* ssl = nullptr;
  };

  bool ReadLine(const Session& s, std::string& line) {
    line.clear();
    char c;
    while (!stop_) {
      if (s.ssl == nullptr || SSL_pending(s.ssl) == 0) {
        pollfd p{s.fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
      }
      if ((s.ssl != nullptr ? SSL_read(s.ssl, &c, 1) : ::read(s.fd, &c, 1)) != 1) return false;
      line += c;
      if (line.ends_with("\r\n")) return true;
    }
    return false;
  }
  static void Say(const Session& s, const std::string& text) {
    if (s.ssl != nullptr) {
      SSL_write(s.ssl, text.data(), static_cast<int>(text.size()));
    } else {
      (void)!::write(s.fd, text.data(), text.size());
    }
  }
  void Record(const std::string& text) {
    std::lock_guard lock(mutex_);
    transcript_ += text;
  }
  bool Secure(Session& s) {
    s.ssl = SSL_new(context_);
    SSL_set_fd(s.ssl, s.fd);
    if (SSL_accept(s.ssl) != 1) return false;
    Record("<TLS>\r\n");
    return true;
  }
  void Converse(Session& s) {
    if (tls_ == Tls::kSmtps && !Secure(s)) return;
    Say(s, "220 receiver ready\r\n");
    std::string line;
    bool data = false;
    while (ReadLine(s, line)) {
      Record(line);
      if (data) {
        if (line == ".\r\n") {
          data = false;
          Say(s, "250 queued\r\n");
        }
        continue;
      }
      if (line.starts_with("EHLO")) {
        Say(s, tls_ == Tls::kStartTls && s.ssl == nullptr
                   ? "250-receiver\r\n250-STARTTLS\r\n250 AUTH PLAIN\r\n"
                   : "250-receiver\r\n250 AUTH PLAIN\r\n");
      } else if (line.starts_with("STARTTLS") && tls_ == Tls::kStartTls && s.ssl == nullptr) {
        Say(s, "220 go ahead\r\n");
        if (!Secure(s)) return;
      } else if (line.starts_with("AUTH")) {
        Say(s, "235 ok\r\n");
      } else if (line.starts_with("DATA")) {
        data = true;
        Say(s, "354 go on\r\n");
      } else if (line.starts_with("QUIT")) {
        Say(s, "221 bye\r\n");
        return;
      } else {
        Say(s, "250 ok\r\n");
      }
    }
  }
  void Serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      Session session{::accept(listener_, nullptr, nullptr)};
      // A client that stops talking mid-handshake holds the receiver up no longer than this.
      const timeval limit{5, 0};
      ::setsockopt(session.fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      Converse(session);
      if (session.ssl != nullptr) SSL_free(session.ssl);
      ::close(session.fd);
    }
  }

  Tls tls_;
  SSL_CTX* context_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string transcript_;
  std::thread thread_;
};

const char kPassword[] = "s3cret-pass";

PushAnswer Send(int port, const std::string& tls, const std::string& cafile) {
  PushMessage message;
  message.Add({"论坛", "演唱会门票转让", "http://bbs.example/t/1", ""});
  nlohmann::json config = {{"server", "127.0.0.1"},
                           {"port", std::to_string(port)},
                           {"tls", tls},
                           {"user", "me"},
                           {"password", kPassword},
                           {"from", "me@example.org"},
                           {"to", "you@example.org, him@example.org"}};
  if (!cafile.empty()) config["cafile"] = cafile;
  const PushChannel channel{1, "mail", "mail", config.dump(), true, false};
  std::string error;
  const std::optional<PushRequest> request = BuildPushRequest(channel, message, 1'700'000'000'000, error);
  EXPECT_TRUE(request) << error;
  return request ? SendMail(request->mail, {}) : PushAnswer{};
}

// The envelope, the login, the headers, the encoded subject and the body, as the receiver got them.
void ExpectTheMail(const std::string& got) {
  EXPECT_NE(got.find("AUTH PLAIN " + Base64(std::string("\0me\0", 4) + kPassword)), std::string::npos) << got;
  EXPECT_NE(got.find("MAIL FROM:<me@example.org>"), std::string::npos) << got;
  EXPECT_NE(got.find("RCPT TO:<you@example.org>"), std::string::npos) << got;
  EXPECT_NE(got.find("RCPT TO:<him@example.org>"), std::string::npos) << got;
  EXPECT_NE(got.find("From: <me@example.org>\r\n"), std::string::npos) << got;
  EXPECT_NE(got.find("To: you@example.org, him@example.org\r\n"), std::string::npos) << got;
  EXPECT_NE(got.find("MIME-Version: 1.0\r\n"), std::string::npos) << got;
  EXPECT_NE(got.find("Content-Type: text/plain; charset=UTF-8\r\n"), std::string::npos) << got;
  EXPECT_NE(got.find("Content-Transfer-Encoding: base64\r\n"), std::string::npos) << got;

  std::smatch subject;
  ASSERT_TRUE(
      std::regex_search(got, subject, std::regex("Subject: =\\?UTF-8\\?B\\?([A-Za-z0-9+/=]+)\\?=\r\n")))
      << got;
  EXPECT_EQ(Unbase64(subject[1]), "发现 1 篇新文章");
  const std::size_t bodyStart = got.find("\r\n\r\n") + 4;
  std::string encoded;
  for (std::size_t at = bodyStart; at < got.size(); at = got.find("\r\n", at) + 2) {
    const std::string line = got.substr(at, got.find("\r\n", at) - at);
    if (line == ".") break;
    encoded += line;
  }
  EXPECT_EQ(Unbase64(encoded), "论坛：演唱会门票转让\nhttp://bbs.example/t/1\n");
}

TEST(PushMailTest, AMailCarriesItsEncodedSubjectAndBody) {
  SmtpReceiver receiver;
  const PushAnswer answer = Send(receiver.Port(), "none", "");
  ASSERT_TRUE(answer.answered) << answer.error;
  EXPECT_TRUE(PushAccepted("mail", answer));
  ExpectTheMail(receiver.Transcript());
}

// Under TLS the login and the mail go only to a server whose certificate the channel trusts: the system's
// authorities by default, or those of its CA file.
TEST(PushMailTest, TlsCarriesTheMailOnlyToAServerThatProvesItsName) {
  const test::TlsIdentity identity = test::TlsIdentity::SignedByTestCa();
  struct Case {
    const char* name;
    Tls server;
    std::string tls, cafile;
    bool delivered;
    const char* error;  // what the error says when it is not
  };
  const Case cases[] = {
      {"smtps trusted", Tls::kSmtps, "smtps", identity.caFile, true, ""},
      {"starttls trusted", Tls::kStartTls, "starttls", identity.caFile, true, ""},
      {"smtps by default", Tls::kSmtps, "smtps", "", false, "certificate"},
      {"starttls by default", Tls::kStartTls, "starttls", "", false, "certificate"},
      {"starttls not offered", Tls::kNone, "starttls", identity.caFile, false, "STARTTLS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmtpReceiver receiver(c.server, &identity);
    const PushAnswer answer = Send(receiver.Port(), c.tls, c.cafile);
    const std::string got = receiver.Transcript();
    ASSERT_EQ(answer.answered, c.delivered) << answer.error << "\n" << got;
    if (c.delivered) {
      EXPECT_TRUE(PushAccepted("mail", answer));
      // Nothing but the greeting and STARTTLS before the session is encrypted.
      const std::size_t secured = got.find("<TLS>");
      ASSERT_NE(secured, std::string::npos) << got;
      EXPECT_EQ(got.find("AUTH"), got.find("AUTH", secured)) << got;
      ExpectTheMail(got);
      continue;
    }
    EXPECT_EQ(got.find("AUTH"), std::string::npos) << got;
    EXPECT_EQ(got.find("MAIL FROM"), std::string::npos) << got;
    EXPECT_NE(answer.error.find(c.error), std::string::npos) << answer.error;
    EXPECT_EQ(answer.error.find(kPassword), std::string::npos) << answer.error;
    EXPECT_EQ(answer.error.find(Base64(std::string("\0me\0", 4) + kPassword)), std::string::npos);
  }
}

}  // namespace
}  // namespace qw
