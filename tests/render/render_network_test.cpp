// What a rendered page may reach. Tests have loopback addresses only, so 127.0.0.2 and 127.0.0.4 play
// sites on the internet (the test seam of the helper built for the tests takes them as public) and 127.0.0.3
// and 127.0.0.1 play the user's own machine: a page from the internet gets nothing from them, however its
// scripts ask, and a page on the machine itself gets nothing but its own service.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "render/render_session.h"
#include "support/engine_sandbox_check.h"
#include "support/http_test_server.h"
#include "support/processes.h"
#include "support/waits.h"
#include "text/encoding.h"

namespace qw {
namespace {

using std::chrono::seconds;

// A server on address that answers every request with the page pageFor gives for its request line.
class Site {
 public:
  Site(const std::string& address, std::function<std::string(const std::string& line)> pageFor)
      : server_(
            [pageFor](const test::ReceivedRequest& request, test::ResponseStream& stream) {
              stream.Send(pageFor(request.raw.substr(0, request.raw.find("\r\n"))));
            },
            test::ServerOptions{address}) {}

  std::string Url(const std::string& path) const { return server_.Url(path); }
  int Port() const { return server_.Port(); }
  std::size_t Requests() const { return server_.Requests().size(); }

 private:
  test::HttpTestServer server_;
};

std::string Html(const std::string& body) {
  return test::MakeResponse(200, "<html><body>" + body + "</body></html>",
                            "Content-Type: text/html\r\nAccess-Control-Allow-Origin: *\r\n");
}

// The TCP ports process pid listens on.
std::vector<int> ListeningPorts(pid_t pid) {
  std::set<std::string> sockets;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    if (target.starts_with("socket:[")) sockets.insert(target.substr(8, target.size() - 9));
  }
  std::vector<int> ports;
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (state == "0A" && sockets.contains(inode))
      ports.push_back(std::stoi(local.substr(local.find(':') + 1), nullptr, 16));
  }
  return ports;
}

// Connections made to a port of ::1 where nothing answers them: the system takes them into the listening
// socket's queue, where they are counted at the end.
class Ipv6Listener {
 public:
  Ipv6Listener() {
    fd_ = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_, 16) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin6_port);
  }
  ~Ipv6Listener() {
    if (fd_ >= 0) ::close(fd_);
  }
  // 0 where the machine has no ::1.
  int Port() const { return port_; }
  int Connections() const {
    int count = 0;
    for (int taken; (taken = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++count) ::close(taken);
    return count;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// script with each mark replaced by its port.
std::string WithPorts(std::string script, std::initializer_list<std::pair<const char*, int>> ports) {
  for (const auto& [mark, port] : ports) {
    for (std::size_t at; (at = script.find(mark)) != std::string::npos;)
      script.replace(at, std::string_view(mark).size(), std::to_string(port));
  }
  return script;
}

// A page script that notes what each of its requests got: "URL TEXT", or "URL refused".
constexpr char kAsk[] = R"(
<ul id="got"></ul>
<script>
function note(what) { var li = document.createElement('li'); li.textContent = what; got.appendChild(li); }
function ask(url) {
  fetch(url).then(function (r) { return r.text(); }).then(function (t) { note(url + ' ' + t); },
                                                          function () { note(url + ' refused'); });
}
</script>)";

// What a server on 127.0.0.1:port answers to request, up to its close.
std::string Exchange(int port, const std::string& request) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const timeval patience{5, 0};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  std::string answer;
  if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    for (ssize_t n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;)
      answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(s);
  return answer;
}

class RenderNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string_view(QW_RENDER_BIN).empty()) GTEST_SKIP() << "no renderer helper in a core-only build";
    QW_SKIP_WITHOUT_ENGINE_SANDBOX();
    ::setenv("QUILLWATCH_TEST_PUBLIC_ADDRESSES", "127.0.0.2,127.0.0.4", 1);
    settings_.helperPath = QW_SEAMED_RENDER_BIN;
    settings_.pageDeadline = seconds(8);
  }
  void TearDown() override { ::unsetenv("QUILLWATCH_TEST_PUBLIC_ADDRESSES"); }

  RenderedPage Render(const std::string& url) {
    RenderSession session(settings_);
    RenderJob job;
    job.url = url;
    return session.Render(job, {});
  }

  // The user's machine: anything that reaches it is counted.
  Site inner_{"127.0.0.3", [](const std::string&) { return Html("<p>secret</p>"); }};
  Site local_{"127.0.0.1", [](const std::string&) { return Html("<p>secret</p>"); }};
  // Another site on the internet, which pages may reach.
  Site other_{"127.0.0.4", [](const std::string&) { return Html("<p>elsewhere</p>"); }};
  RenderSettings settings_;
};

TEST_F(RenderNetworkTest, APublicPagesScriptsFramesAndSocketsReachNeitherThisMachineNorTheUsersNetwork) {
  // Each reach writes what it got into the page; the internet ones must get through. $I is the inner
  // server's port, $L the one on 127.0.0.1, $O the internet site's.
  const std::string script = WithPorts(std::string(kAsk) + R"(<script>
ask('http://127.0.0.4:$O/');
ask('http://127.0.0.3:$I/fetch');
ask('http://localhost:$L/fetch');
ask('http://127.0.0.1:$L/fetch');
ask('http://[::ffff:127.0.0.3]:$I/mapped');
ask('http://2130706435:$I/decimal');
var x = new XMLHttpRequest(); x.open('GET', 'http://127.0.0.3:$I/xhr'); x.send();
try { new WebSocket('ws://127.0.0.3:$I/socket'); } catch (e) {}
try { new WebSocket('ws://127.0.0.4:$O/socket'); } catch (e) {}
var s = document.createElement('script'); s.src = 'http://127.0.0.3:$I/script.js'; document.body.appendChild(s);
</script>
<iframe src="http://127.0.0.3:$I/frame"></iframe>
<link rel="stylesheet" href="http://127.0.0.3:$I/style.css">)",
                                       {{"$I", inner_.Port()}, {"$L", local_.Port()}, {"$O", other_.Port()}});
  const std::string inner = "http://127.0.0.3:" + std::to_string(inner_.Port());
  const std::string other = other_.Url("/");
  Site page{"127.0.0.2", [&](const std::string&) { return Html(script); }};

  const RenderedPage rendered = Render(page.Url("/"));
  EXPECT_EQ(rendered.failure, "");
  EXPECT_NE(rendered.html.find(other + " &lt;html&gt;&lt;body&gt;&lt;p&gt;elsewhere"), std::string::npos)
      << rendered.html;
  EXPECT_NE(rendered.html.find(inner + "/fetch refused"), std::string::npos) << rendered.html;
  EXPECT_EQ(rendered.html.find("secret"), std::string::npos) << rendered.html;
  EXPECT_EQ(inner_.Requests(), 0u);
  EXPECT_EQ(local_.Requests(), 0u);
  // The internet site got the fetch, and the socket's tunnel through the door.
  EXPECT_TRUE(test::Eventually([&] { return other_.Requests() == 2; }, seconds(5))) << other_.Requests();
}

TEST_F(RenderNetworkTest, APublicPageIsNeverTakenToThisMachineByARedirectOrANavigation) {
  const std::string inner = "http://127.0.0.3:" + std::to_string(inner_.Port()) + "/";
  // "/go?TARGET": a page whose script goes to TARGET; "/redirect" sends the browser to this machine.
  Site page{"127.0.0.2", [&](const std::string& line) {
              if (line.starts_with("GET /redirect "))
                return test::MakeResponse(302, "", "Location: " + inner + "\r\n");
              const std::size_t from = line.find('?') + 1;
              return Html("<p>T1</p><script>setTimeout(function () { location.href = '" +
                          line.substr(from, line.find(' ', from) - from) + "'; }, 100);</script>");
            }};
  for (const std::string& path : {std::string("/redirect"), "/go?" + inner, std::string("/go?/redirect")}) {
    const RenderedPage rendered = Render(page.Url(path));
    EXPECT_EQ(GbkToUtf8(rendered.failure),
              "页面要去本机或内网的地址，已拒绝：127.0.0.3:" + std::to_string(inner_.Port()))
        << path;
    EXPECT_EQ(rendered.html, "") << path;
  }
  EXPECT_EQ(inner_.Requests(), 0u);
}

// The helper's way out listens on this machine, where other users' programs can reach it too: without a
// page's own credentials it takes no one anywhere.
TEST_F(RenderNetworkTest, TheHelpersWayOutTakesNoOneButItsOwnPages) {
  Site page{"127.0.0.2", [](const std::string&) { return Html("<p>T1</p>"); }};
  RenderSession session(settings_);
  RenderJob job;
  job.url = page.Url("/");
  ASSERT_EQ(session.Render(job, {}).failure, "");
  const std::vector<pid_t> helpers = test::ChildrenNamed("quillwatch-render");
  ASSERT_EQ(helpers.size(), 1u);
  const std::vector<int> ports = ListeningPorts(helpers[0]);
  ASSERT_FALSE(ports.empty());
  const std::string inner = "127.0.0.3:" + std::to_string(inner_.Port());
  for (int port : ports) {
    for (const std::string& request :
         {"GET http://" + inner + "/ HTTP/1.1\r\nHost: " + inner + "\r\n\r\n",
          "CONNECT " + inner + " HTTP/1.1\r\nHost: " + inner + "\r\n\r\n",
          // A guess at the credentials.
          "CONNECT " + inner + " HTTP/1.1\r\nProxy-Authorization: Basic cXVpbGx3YXRjaDo=\r\n\r\n",
          "GET http://127.0.0.4:" + std::to_string(other_.Port()) + "/ HTTP/1.1\r\n\r\n"}) {
      EXPECT_TRUE(Exchange(port, request).starts_with("HTTP/1.1 407 ")) << request;
    }
  }
  // Nonsense ends the connection, and nothing else.
  EXPECT_EQ(Exchange(ports[0], std::string(200'000, 'x')), "");
  EXPECT_EQ(inner_.Requests(), 0u);
  EXPECT_EQ(other_.Requests(), 0u);
  EXPECT_EQ(session.Render(job, {}).failure, "");
  EXPECT_EQ(session.Counts().helpersStarted, 1);
}

// WebRTC would tell a page the machine's own addresses in its candidates, and reach any address by UDP.
TEST_F(RenderNetworkTest, WebRtcGathersNoAddressOfThisMachine) {
  Site page{"127.0.0.2", [](const std::string&) {
              return Html(R"(<p id="candidates">none</p><script>
var seen = [], connection = new RTCPeerConnection({iceServers: []});
connection.createDataChannel('d');
connection.onicecandidate = function (e) {
  if (e.candidate && e.candidate.candidate) seen.push(e.candidate.candidate);
  candidates.textContent = seen.length ? seen.join(' | ') : 'none';
};
connection.createOffer().then(function (offer) { return connection.setLocalDescription(offer); });
fetch('/wait');
</script>)");
            }};
  const RenderedPage rendered = Render(page.Url("/"));
  EXPECT_NE(rendered.html.find("<p id=\"candidates\">none</p>"), std::string::npos) << rendered.html;
}

// A board on this machine or the LAN reaches its own service and nothing beside it: not another service on
// its own address, nor any other spelling of this machine, whatever way its scripts or a redirect ask.
TEST_F(RenderNetworkTest, APageOnThisMachineReachesItsOwnServiceOnly) {
  Site neighbour{"127.0.0.5", [](const std::string&) { return Html("<p>secret</p>"); }};
  Ipv6Listener v6;
  std::string script;
  Site page{"127.0.0.5", [&](const std::string& line) {
              if (line.starts_with("GET /own ")) return Html("<p>own</p>");
              if (line.starts_with("GET /redirect "))
                return test::MakeResponse(302, "", "Location: " + neighbour.Url("/") + "\r\n");
              return Html(script);
            }};
  script = WithPorts(std::string(kAsk) + R"(<script>
ask('http://127.0.0.5:$P/own');
ask('http://127.0.0.5:$N/fetch');
ask('http://127.0.0.3:$I/fetch');
ask('http://127.0.0.1:$L/fetch');
ask('http://localhost:$L/fetch');
ask('http://[::ffff:127.0.0.5]:$N/mapped');
ask('http://2130706437:$N/decimal');
ask('http://[::1]:$V/fetch');
var x = new XMLHttpRequest(); x.open('GET', 'http://127.0.0.5:$N/xhr'); x.send();
try { new WebSocket('ws://127.0.0.5:$N/socket'); } catch (e) {}
try { new EventSource('http://127.0.0.3:$I/events'); } catch (e) {}
</script>
<iframe src="http://127.0.0.1:$L/frame"></iframe>)",
                     {{"$P", page.Port()},
                      {"$N", neighbour.Port()},
                      {"$I", inner_.Port()},
                      {"$L", local_.Port()},
                      {"$V", v6.Port()}});

  const RenderedPage rendered = Render(page.Url("/"));
  EXPECT_EQ(rendered.failure, "");
  EXPECT_NE(rendered.html.find(page.Url("/own") + " &lt;html&gt;&lt;body&gt;&lt;p&gt;own"), std::string::npos)
      << rendered.html;
  EXPECT_NE(rendered.html.find(":" + std::to_string(neighbour.Port()) + "/fetch refused"), std::string::npos)
      << rendered.html;
  EXPECT_EQ(rendered.html.find("secret"), std::string::npos) << rendered.html;
  EXPECT_EQ(neighbour.Requests(), 0u);
  EXPECT_EQ(inner_.Requests(), 0u);
  EXPECT_EQ(local_.Requests(), 0u);
  if (v6.Port() != 0) {
    EXPECT_EQ(v6.Connections(), 0);
  }

  // Nor does a redirect take the page there: its titles would be the other service's.
  const RenderedPage redirected = Render(page.Url("/redirect"));
  EXPECT_EQ(GbkToUtf8(redirected.failure),
            "页面要去本机或内网的地址，已拒绝：127.0.0.5:" + std::to_string(neighbour.Port()));
  EXPECT_EQ(redirected.html, "");
  EXPECT_EQ(neighbour.Requests(), 0u);
}

// Only the helper built for the tests reads their seam: the helper the program runs, handed the same
// environment, takes 127.0.0.2 for what it is, this machine.
TEST_F(RenderNetworkTest, TheProgramsHelperReadsNoTestSeam) {
  Site internet{"127.0.0.2", [](const std::string&) { return Html("<p>reached</p>"); }};
  const std::string script = WithPorts(std::string(kAsk) + "<script>ask('http://127.0.0.2:$O/');</script>",
                                       {{"$O", internet.Port()}});
  Site page{"127.0.0.5", [&](const std::string&) { return Html(script); }};
  for (const auto& [helper, reached] : {std::pair{QW_SEAMED_RENDER_BIN, true}, {QW_RENDER_BIN, false}}) {
    settings_.helperPath = helper;
    const RenderedPage rendered = Render(page.Url("/"));
    EXPECT_EQ(rendered.failure, "") << helper;
    EXPECT_EQ(rendered.html.find("reached") != std::string::npos, reached) << helper << rendered.html;
  }
  EXPECT_EQ(internet.Requests(), 1u);
}

}  // namespace
}  // namespace qw
