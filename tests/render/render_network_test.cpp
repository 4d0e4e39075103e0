// What a rendered page may reach. Tests have loopback addresses only, so 127.0.0.2 and 127.0.0.4 play
// sites on the internet (the rule's test seam takes them as public) and 127.0.0.3 and 127.0.0.1 play the
// user's own machine: a page from the internet gets nothing from them, however its scripts ask.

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

#include "render/address_rule.h"
#include "render/render_session.h"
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
    ::setenv(kTestPublicAddressesVariable, "127.0.0.2,127.0.0.4", 1);
    settings_.helperPath = QW_RENDER_BIN;
    settings_.pageDeadline = seconds(8);
  }
  void TearDown() override { ::unsetenv(kTestPublicAddressesVariable); }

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
  std::string script = R"(
<ul id="got"></ul>
<script>
function note(what) { var li = document.createElement('li'); li.textContent = what; got.appendChild(li); }
function ask(url) {
  fetch(url).then(function (r) { return r.text(); }).then(function (t) { note(url + ' ' + t); },
                                                          function () { note(url + ' refused'); });
}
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
<link rel="stylesheet" href="http://127.0.0.3:$I/style.css">)";
  for (const auto& [mark, port] :
       {std::pair{"$I", inner_.Port()}, {"$L", local_.Port()}, {"$O", other_.Port()}}) {
    for (std::size_t at; (at = script.find(mark)) != std::string::npos;)
      script.replace(at, 2, std::to_string(port));
  }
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
    EXPECT_EQ(GbkToUtf8(rendered.failure), "页面要去本机或内网的地址，已拒绝：127.0.0.3") << path;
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

TEST_F(RenderNetworkTest, APageOnThisMachineReachesThisMachine) {
  Site page{"127.0.0.5", [&](const std::string&) {
              return Html("<ul id=got></ul><script>fetch('http://127.0.0.3:" + std::to_string(inner_.Port()) +
                          "/').then(function (r) { return r.text(); }).then(function (t) {"
                          " got.textContent = t; });</script>");
            }};
  const RenderedPage rendered = Render(page.Url("/"));
  EXPECT_NE(rendered.html.find("secret"), std::string::npos) << rendered.html;
  EXPECT_EQ(inner_.Requests(), 1u);
}

}  // namespace
}  // namespace qw
