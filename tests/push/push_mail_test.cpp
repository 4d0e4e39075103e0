// The mail kind through libcurl against an SMTP server of the test's own on loopback, in the clear, over
// SMTPS and after STARTTLS with a certificate the test makes: the envelope, the login, the headers, the
// encoded subject and the body; a server that cannot prove its name gets none of them. The headers are
// valid whatever the desktop's language: an English date, a Message-ID, a long subject in encoded words of
// 75 characters at most, a list of recipients.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <regex>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "push/push_kinds.h"
#include "support/chinese_dates.h"
#include "support/http_test_server.h"
#include "support/loopback_sockets.h"
#include "support/system_facilities.h"
#include "support/temp_dir.h"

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
    listener_ = test::ListenOn("127.0.0.1", port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~SmtpReceiver() {
    stop_ = true;
    thread_.join();
    if (listener_ != test::kNoSocket) test::CloseSocket(listener_);
    if (context_ != nullptr) SSL_CTX_free(context_);
  }
  int Port() const { return port_; }
  std::string Transcript() {
    std::lock_guard lock(mutex_);
    return transcript_;
  }

 private:
  // A client that stops talking mid-handshake holds the receiver up no longer than this.
  static constexpr auto kHandshakeLimit = std::chrono::seconds(5);

  struct Session {
    test::Socket fd = test::kNoSocket;
    SSL* ssl = nullptr;
  };

  // After a read or write on the non-blocking socket moved nothing (result): waits a moment for the socket as
  // the call asks; false when the session is over.
  static bool AwaitMore(const Session& s, long result) {
    bool writable = false;
    if (s.ssl != nullptr) {
      const int error = SSL_get_error(s.ssl, static_cast<int>(result));
      if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return false;
      writable = error == SSL_ERROR_WANT_WRITE;
    } else if (result == 0 || !test::WouldBlock()) {
      return false;
    }
    test::WaitReady(s.fd, writable, 50);
    return true;
  }

  bool ReadLine(const Session& s, std::string& line) {
    line.clear();
    char c;
    while (!stop_) {
      const long got = s.ssl != nullptr ? SSL_read(s.ssl, &c, 1) : test::ReceiveSome(s.fd, &c, 1);
      if (got != 1) {
        if (!AwaitMore(s, got)) return false;
        continue;
      }
      line += c;
      if (line.ends_with("\r\n")) return true;
    }
    return false;
  }
  void Say(const Session& s, std::string_view text) {
    while (!text.empty() && !stop_) {
      const long put = s.ssl != nullptr ? SSL_write(s.ssl, text.data(), static_cast<int>(text.size()))
                                        : test::SendSome(s.fd, text.data(), text.size());
      if (put > 0) {
        text.remove_prefix(static_cast<std::size_t>(put));
      } else if (!AwaitMore(s, put)) {
        return;
      }
    }
  }
  void Record(const std::string& text) {
    std::lock_guard lock(mutex_);
    transcript_ += text;
  }
  bool Secure(Session& s) {
    s.ssl = SSL_new(context_);
    SSL_set_fd(s.ssl, static_cast<int>(s.fd));
    const auto limit = std::chrono::steady_clock::now() + kHandshakeLimit;
    for (;;) {
      const int result = SSL_accept(s.ssl);
      if (result == 1) break;
      if (stop_ || std::chrono::steady_clock::now() >= limit || !AwaitMore(s, result)) return false;
    }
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
      if (!test::WaitReady(listener_, false, 50)) continue;
      Session session{test::AcceptFrom(listener_)};
      if (session.fd == test::kNoSocket) continue;
      Converse(session);
      if (session.ssl != nullptr) SSL_free(session.ssl);
      test::CloseSocket(session.fd);
    }
  }

  Tls tls_;
  SSL_CTX* context_ = nullptr;
  test::Socket listener_ = test::kNoSocket;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string transcript_;
  std::thread thread_;
};

const char kPassword[] = "s3cret-pass";

PushAnswer Send(int port, const std::string& tls, const std::string& cafile,
                const std::string& server = "127.0.0.1") {
  PushMessage message;
  message.Add({"论坛", "演唱会门票转让", "http://bbs.example/t/1", ""});
  nlohmann::json config = {{"server", server},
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
  return request ? Send(*request, {}) : PushAnswer{};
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
  EXPECT_EQ(JudgeAnswer("mail", answer), PushVerdict::kDelivered);
  ExpectTheMail(receiver.Transcript());
}

// How a session under TLS went: the server, the channel's TLS and CA file, and whether the mail was delivered
// (else, what the error says).
struct TlsCase {
  const char* name;
  Tls server;
  std::string tls, cafile;
  bool delivered;
  const char* error;
};

// The receiver goes by localhost, which its certificate names beside 127.0.0.1: Windows' TLS (Schannel)
// checks no certificate against a bare address.
void ExpectTlsSession(const TlsCase& c, const test::TlsIdentity& identity) {
  SCOPED_TRACE(c.name);
  SmtpReceiver receiver(c.server, &identity);
  const PushAnswer answer = Send(receiver.Port(), c.tls, c.cafile, "localhost");
  const std::string got = receiver.Transcript();
  ASSERT_EQ(answer.answered, c.delivered) << answer.error << "\n" << got;
  if (c.delivered) {
    EXPECT_EQ(JudgeAnswer("mail", answer), PushVerdict::kDelivered);
    // Nothing but the greeting and STARTTLS before the session is encrypted.
    const std::size_t secured = got.find("<TLS>");
    ASSERT_NE(secured, std::string::npos) << got;
    EXPECT_EQ(got.find("AUTH"), got.find("AUTH", secured)) << got;
    ExpectTheMail(got);
    return;
  }
  EXPECT_EQ(got.find("AUTH"), std::string::npos) << got;
  EXPECT_EQ(got.find("MAIL FROM"), std::string::npos) << got;
  EXPECT_NE(answer.error.find(c.error), std::string::npos) << answer.error;
  EXPECT_EQ(answer.error.find(kPassword), std::string::npos) << answer.error;
  EXPECT_EQ(answer.error.find(Base64(std::string("\0me\0", 4) + kPassword)), std::string::npos);
}

// Under TLS the login and the mail go only to a server whose certificate the channel trusts: those of its CA
// file, or else the system's authorities.
TEST(PushMailTest, TlsCarriesTheMailOnlyToAServerThatProvesItsName) {
  const test::TlsIdentity identity = test::TlsIdentity::SignedByTestCa();
  const TlsCase cases[] = {
      {"smtps trusted", Tls::kSmtps, "smtps", identity.caFile, true, ""},
      {"starttls trusted", Tls::kStartTls, "starttls", identity.caFile, true, ""},
      {"STARTTLS in capitals", Tls::kStartTls, " STARTTLS ", identity.caFile, true, ""},
      {"starttls not offered", Tls::kNone, "starttls", identity.caFile, false, "STARTTLS"},
  };
  for (const TlsCase& c : cases) ExpectTlsSession(c, identity);
}

TEST(PushMailTest, WithoutACaFileOnlyTheSystemsAuthoritiesAreTrusted) {
  if (const char* why =
          test::UnderWineBecause("Wine accepts an unknown self-signed certificate without a CA file"))
    GTEST_SKIP() << why;
  const test::TlsIdentity identity = test::TlsIdentity::SignedByTestCa();
  const TlsCase cases[] = {
      {"smtps by default", Tls::kSmtps, "smtps", "", false, "certificate"},
      {"starttls by default", Tls::kStartTls, "starttls", "", false, "certificate"},
  };
  for (const TlsCase& c : cases) ExpectTlsSession(c, identity);
}

// Whether text is UTF-8 that starts and ends with whole characters.
bool WholeCharacters(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    i += length;
  }
  return true;
}

TEST(PushMailTest, TheHeadersAreValidWhateverTheDesktopsLanguage) {
  const test::TempDir locales;
  PushMessage notice;
  notice.notice = "方案12（" + std::string(30, 'x') + "一个名字很长的会员论坛版块）可能需要重新登录";
  notice.detail = "请在方案设置中点“登录获取”";
  const PushChannel channel{1,
                            "mail",
                            "mail",
                            MakeConfig({{"server", "127.0.0.1"},
                                        {"from", "me@example.org"},
                                        {"to", "you@example.org; him@example.org ,her@example.org"}}),
                            true,
                            false};
  std::string error;
  std::optional<PushRequest> request;
  bool chinese = false;
  {
    // A Chinese desktop's own setting: names of days and months in its language for any locale-aware call.
    const test::ChineseDateNames names(locales.path());
    chinese = names.Active();
    request = BuildPushRequest(channel, notice, 1'781'308'800'000, error);
  }
  ASSERT_TRUE(request) << error;
  const std::string mail = std::get<MailPush>(*request).mail;
  const std::string head = mail.substr(0, mail.find("\r\n\r\n") + 2);
  EXPECT_NE(head.find("\r\nDate: Sat, 13 Jun 2026 00:00:00 +0000\r\n"), std::string::npos) << head;
  EXPECT_TRUE(std::regex_search(head, std::regex("\r\nMessage-ID: <[^<>@ ]+@example\\.org>\r\n"))) << head;
  EXPECT_NE(head.find("\r\nTo: you@example.org, him@example.org, her@example.org\r\n"), std::string::npos)
      << head;
  // The subject: encoded words of whole characters, each 75 characters at most, on folded lines.
  const std::size_t start = head.find("Subject: ") + 9;
  const std::string subject = head.substr(start, head.find("\r\nDate:", start) - start);
  std::string decoded;
  int words = 0;
  const std::regex encoded("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?=");
  for (std::sregex_iterator word(subject.begin(), subject.end(), encoded), end; word != end; ++word) {
    ++words;
    EXPECT_LE(word->length(0), 75);
    const std::string piece = Unbase64((*word)[1]);
    EXPECT_TRUE(WholeCharacters(piece)) << piece;
    decoded += piece;
  }
  EXPECT_GT(words, 1);
  EXPECT_EQ(decoded, notice.notice);
  if (!chinese)
    GTEST_SKIP() << "no zh_CN locale could be made here; the date was checked in the C locale only";
}

}  // namespace
}  // namespace qw
