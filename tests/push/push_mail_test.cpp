// The mail kind through libcurl against an SMTP server of the test's own on loopback: the envelope, the
// login, the headers, the encoded subject and the body.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <thread>

#include "push/push_kinds.h"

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

// One SMTP session at a time, answering every command with success and writing down what came.
class SmtpReceiver {
 public:
  SmtpReceiver() {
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
  }
  int Port() const { return port_; }
  std::string Transcript() {
    std::lock_guard lock(mutex_);
    return transcript_;
  }

 private:
  bool ReadLine(int fd, std::string& line) {
    line.clear();
    char c;
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      if (::read(fd, &c, 1) != 1) return false;
      line += c;
      if (line.ends_with("\r\n")) return true;
    }
    return false;
  }
  void Say(int fd, const std::string& text) { (void)!::write(fd, text.data(), text.size()); }
  void Record(const std::string& text) {
    std::lock_guard lock(mutex_);
    transcript_ += text;
  }
  void Serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept(listener_, nullptr, nullptr);
      Say(fd, "220 receiver ready\r\n");
      std::string line;
      bool data = false;
      while (ReadLine(fd, line)) {
        Record(line);
        if (data) {
          if (line == ".\r\n") {
            data = false;
            Say(fd, "250 queued\r\n");
          }
          continue;
        }
        if (line.starts_with("EHLO")) {
          Say(fd, "250-receiver\r\n250 AUTH PLAIN\r\n");
        } else if (line.starts_with("AUTH")) {
          Say(fd, "235 ok\r\n");
        } else if (line.starts_with("DATA")) {
          data = true;
          Say(fd, "354 go on\r\n");
        } else if (line.starts_with("QUIT")) {
          Say(fd, "221 bye\r\n");
          break;
        } else {
          Say(fd, "250 ok\r\n");
        }
      }
      ::close(fd);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string transcript_;
  std::thread thread_;
};

TEST(PushMailTest, AMailCarriesItsEncodedSubjectAndBody) {
  SmtpReceiver receiver;
  PushMessage message;
  message.Add({"论坛", "演唱会门票转让", "http://bbs.example/t/1", ""});
  const PushChannel channel{1,
                            "mail",
                            "mail",
                            R"({"server":"127.0.0.1","port":)" + std::to_string(receiver.Port()) +
                                R"(,"tls":"none","user":"me","password":"s3cret","from":"me@example.org",)"
                                R"("to":"you@example.org, him@example.org"})",
                            true,
                            false};
  std::string error;
  const std::optional<PushRequest> request = BuildPushRequest(channel, message, 1'700'000'000'000, error);
  ASSERT_TRUE(request) << error;
  const PushAnswer answer = SendMail(request->mail, {});
  ASSERT_TRUE(answer.answered) << answer.error;
  EXPECT_TRUE(PushAccepted("mail", answer));

  const std::string got = receiver.Transcript();
  EXPECT_NE(got.find("AUTH PLAIN " + Base64(std::string("\0me\0s3cret", 10))), std::string::npos) << got;
  EXPECT_NE(got.find("MAIL FROM:<me@example.org>"), std::string::npos) << got;
  EXPECT_NE(got.find("RCPT TO:<you@example.org>"), std::string::npos) << got;
  EXPECT_NE(got.find("RCPT TO:<him@example.org>"), std::string::npos) << got;
  EXPECT_NE(got.find("Content-Type: text/plain; charset=UTF-8\r\n"), std::string::npos) << got;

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

}  // namespace
}  // namespace qw
