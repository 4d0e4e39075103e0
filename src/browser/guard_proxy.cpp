#include "browser/guard_proxy.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "browser/test_seams.h"
#include "push/push_kinds.h"
#include "render/address_rule.h"

namespace qw::browser {
namespace {

using Clock = std::chrono::steady_clock;

// Connections open at once; the engine opens at most a few dozen per proxy.
constexpr int kMostConnections = 128;
// A request's header block: longer is no request the engine sends.
constexpr std::size_t kLongestHead = 64 * 1024;
// For the request's header block, and for a connection to the site.
constexpr int kHeadPatienceMs = 10'000;
constexpr int kConnectPatienceMs = 10'000;
// A connection on which nothing moved for this long is ended; no page waits that long.
constexpr int kIdlePatienceMs = 60'000;
constexpr std::size_t kRelayBuffer = 64 * 1024;
constexpr char kUser[] = "quillwatch";
constexpr std::size_t kRefusedKept = 8;

}  // namespace

// What the proxy and its connections share; connections hold it, so it outlives the proxy object.
struct GuardProxy::Shared {
  struct Page {
    std::string host;
    int port = 0;
    std::once_flag resolved;
    std::optional<AddressRule> rule;
    // What host resolved to for the rule: every connection to host goes to one of these, so a name that
    // answers differently later cannot take the page's own host anywhere else.
    std::vector<std::pair<IpAddress, sockaddr_storage>> own;
    // The hosts refused to the page, the first few.
    std::mutex mutex;
    std::vector<std::string> refused;
  };

  int listener = -1;
  // Written once at the end: every wait polls it too.
  int stopRead = -1;
  int stopWrite = -1;
  IpAddress self;
  int port = 0;
  std::vector<IpAddress> takenAsPublic = AddressesTakenAsPublic();
  std::atomic<int> connections{0};
  std::mutex mutex;
  // By the Proxy-Authorization value that names the page.
  std::map<std::string, std::shared_ptr<Page>> pages;

  ~Shared() {
    for (int fd : {listener, stopRead, stopWrite}) {
      if (fd >= 0) ::close(fd);
    }
  }

  std::shared_ptr<Page> Find(const std::string& authorization) {
    std::lock_guard lock(mutex);
    const auto found = pages.find(authorization);
    return found == pages.end() ? nullptr : found->second;
  }
};

namespace {

using Shared = GuardProxy::Shared;

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Waits for fd to be ready for events, or the proxy to stop; false on a timeout or the stop.
bool Wait(const Shared& shared, int fd, short events, int patienceMs) {
  pollfd fds[2] = {{fd, events, 0}, {shared.stopRead, POLLIN, 0}};
  for (;;) {
    const int n = ::poll(fds, 2, patienceMs);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 && fds[1].revents == 0 && fds[0].revents != 0;
  }
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void Refuse(int fd, std::string_view statusLine, std::string_view extraHeaders = {}) {
  std::string answer = "HTTP/1.1 ";
  answer.append(statusLine).append("\r\n").append(extraHeaders);
  answer += "Content-Length: 0\r\nConnection: close\r\nProxy-Connection: close\r\n\r\n";
  SendAll(fd, answer);
}

// The request's header block and whatever came after it, or nothing when none came in time.
std::optional<std::string> ReadHead(const Shared& shared, int fd, std::size_t& headEnd) {
  std::string bytes;
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(kHeadPatienceMs);
  char buffer[8192];
  for (;;) {
    headEnd = bytes.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
      headEnd += 4;
      return bytes;
    }
    if (bytes.size() > kLongestHead) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0 || !Wait(shared, fd, POLLIN, static_cast<int>(left))) return std::nullopt;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

struct Target {
  std::string host;
  std::string port;
};

// "host:port", "[v6]:port", or without the port when a default is given.
std::optional<Target> SplitAuthority(std::string_view authority, std::string_view defaultPort) {
  Target target;
  std::string_view port = defaultPort;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    target.host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (!after.starts_with(':')) return std::nullopt;
      port = after.substr(1);
    }
  } else {
    const std::size_t colon = authority.rfind(':');
    target.host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  // A host name has 253 characters at the most.
  if (target.host.empty() || target.host.size() > 253 || port.empty() || port.size() > 5 ||
      !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      std::stoi(std::string(port)) == 0 || std::stoi(std::string(port)) > 65535 ||
      target.host.find_first_of(" \t\r\n/\\@") != std::string::npos) {
    return std::nullopt;
  }
  target.port = port;
  return target;
}

std::vector<std::pair<IpAddress, sockaddr_storage>> Resolve(const std::string& host,
                                                            const std::string& port) {
  std::vector<std::pair<IpAddress, sockaddr_storage>> found;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0) return found;
  for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
    const std::optional<IpAddress> address = IpAddress::FromSocket(*entry->ai_addr);
    if (!address || entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
    sockaddr_storage storage{};
    std::memcpy(&storage, entry->ai_addr, entry->ai_addrlen);
    found.emplace_back(*address, storage);
  }
  ::freeaddrinfo(list);
  return found;
}

// A host name as the resolver takes it: letters in any case and a final dot name the same host.
std::string NameOf(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  return Lower(host);
}

const AddressRule& RuleOf(const Shared& shared, Shared::Page& page) {
  std::call_once(page.resolved, [&] {
    page.own = Resolve(page.host, std::to_string(page.port));
    std::vector<IpAddress> own;
    for (const auto& [address, socket] : page.own) own.push_back(address);
    page.rule.emplace(std::move(own), page.port, shared.takenAsPublic);
  });
  return *page.rule;
}

enum class Reached { kConnected, kRefused, kFailed };

// Connects to the first address of host the rule allows; the proxy's own port is never one.
Reached Connect(const Shared& shared, Shared::Page& page, const Target& target, int& connected) {
  const AddressRule& rule = RuleOf(shared, page);
  std::vector<std::pair<IpAddress, sockaddr_storage>> addresses;
  // (A host that did not resolve then is looked up again: the rule opened nothing local for it.)
  if (!page.own.empty() && NameOf(target.host) == NameOf(page.host)) {
    addresses = page.own;
    const auto port = htons(static_cast<std::uint16_t>(std::stoi(target.port)));
    for (auto& [address, socket] : addresses) reinterpret_cast<sockaddr_in&>(socket).sin_port = port;
  } else {
    addresses = Resolve(target.host, target.port);
  }
  // A name that resolves to nothing is a failure, not a refusal.
  if (addresses.empty()) return Reached::kFailed;
  bool allowedAny = false;
  for (const auto& [address, socket] : addresses) {
    const auto port = ntohs(reinterpret_cast<const sockaddr_in&>(socket).sin_port);  // same place in v6
    if (!rule.Allows(address, port) || (address == shared.self && port == shared.port)) continue;
    allowedAny = true;
    const int fd = ::socket(socket.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) continue;
    const socklen_t length = socket.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    int error = 0;
    socklen_t errorLength = sizeof error;
    if ((::connect(fd, reinterpret_cast<const sockaddr*>(&socket), length) == 0 ||
         (errno == EINPROGRESS && Wait(shared, fd, POLLOUT, kConnectPatienceMs) &&
          ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) == 0 && error == 0))) {
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      connected = fd;
      return Reached::kConnected;
    }
    ::close(fd);
  }
  return allowedAny ? Reached::kFailed : Reached::kRefused;
}

// A header block with its connection headers replaced by "Connection: close": one exchange per connection,
// so that the engine never sends a request for another host down a connection made for this one.
std::string OneExchange(std::string_view head, std::string_view firstLine) {
  std::string out(firstLine);
  out += "\r\n";
  std::size_t start = head.find("\r\n") + 2;
  while (start < head.size()) {
    const std::size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos || end == start) break;
    const std::string_view line = head.substr(start, end - start);
    const std::string name = Lower(Trim(line.substr(0, line.find(':'))));
    if (name != "connection" && name != "proxy-connection" && name != "keep-alive" &&
        name != "proxy-authorization") {
      out.append(line).append("\r\n");
    }
    start = end + 2;
  }
  out += "Connection: close\r\n\r\n";
  return out;
}

// Moves bytes both ways until both sides are done, the connection idles or the proxy stops. With
// rewriteAnswer, the site's first header block goes to the engine with "Connection: close".
void Relay(const Shared& shared, int client, int site, bool rewriteAnswer) {
  struct Way {
    int from;
    int to;
    std::string buffer;
    std::size_t sent = 0;
    bool open = true;
  };
  Way ways[2] = {{client, site, {}}, {site, client, {}}};
  bool answerHeadDone = !rewriteAnswer;
  std::string answerHead;
  char chunk[16384];
  while (ways[0].open || ways[1].open || ways[0].sent < ways[0].buffer.size() ||
         ways[1].sent < ways[1].buffer.size()) {
    pollfd fds[5];
    int count = 0;
    int index[2][2] = {{-1, -1}, {-1, -1}};
    for (int w = 0; w < 2; ++w) {
      Way& way = ways[w];
      if (way.sent < way.buffer.size()) {
        index[w][1] = count;
        fds[count++] = {way.to, POLLOUT, 0};
      } else if (way.open) {
        index[w][0] = count;
        fds[count++] = {way.from, POLLIN, 0};
      }
    }
    fds[count++] = {shared.stopRead, POLLIN, 0};
    const int n = ::poll(fds, static_cast<nfds_t>(count), kIdlePatienceMs);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || fds[count - 1].revents != 0) return;
    for (int w = 0; w < 2; ++w) {
      Way& way = ways[w];
      if (index[w][1] >= 0 && fds[index[w][1]].revents != 0) {
        const ssize_t sent = ::send(way.to, way.buffer.data() + way.sent, way.buffer.size() - way.sent,
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (sent <= 0) return;
        way.sent += static_cast<std::size_t>(sent);
        if (way.sent == way.buffer.size()) {
          way.buffer.clear();
          way.sent = 0;
          if (!way.open) ::shutdown(way.to, SHUT_WR);
        }
      } else if (index[w][0] >= 0 && fds[index[w][0]].revents != 0) {
        const ssize_t got = ::recv(way.from, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
          way.open = false;
          if (w == 1 && !answerHeadDone) {
            way.buffer = std::move(answerHead);
            answerHeadDone = true;
          }
          if (way.buffer.empty()) ::shutdown(way.to, SHUT_WR);
          continue;
        }
        if (w == 1 && !answerHeadDone) {
          answerHead.append(chunk, static_cast<std::size_t>(got));
          const std::size_t end = answerHead.find("\r\n\r\n");
          if (end != std::string::npos) {
            const std::string_view head(answerHead.data(), end + 4);
            way.buffer = OneExchange(head, head.substr(0, head.find("\r\n"))) + answerHead.substr(end + 4);
            answerHeadDone = true;
          } else if (answerHead.size() > kLongestHead) {
            way.buffer = std::move(answerHead);
            answerHeadDone = true;
          }
        } else {
          way.buffer.assign(chunk, static_cast<std::size_t>(got));
        }
      }
    }
    // A site that has closed, with nothing left to hand over, ends the exchange.
    if (!ways[1].open && ways[1].buffer.empty()) return;
  }
}

void Serve(const std::shared_ptr<Shared>& shared, int client) {
  std::size_t headEnd = 0;
  const std::optional<std::string> bytes = ReadHead(*shared, client, headEnd);
  if (!bytes) return;
  const std::string_view head(bytes->data(), headEnd);
  const std::string_view requestLine = head.substr(0, head.find("\r\n"));
  const std::size_t space1 = requestLine.find(' ');
  const std::size_t space2 = requestLine.rfind(' ');
  if (space1 == std::string_view::npos || space2 <= space1) return Refuse(client, "400 Bad Request");
  const std::string_view method = requestLine.substr(0, space1);
  const std::string_view uri = requestLine.substr(space1 + 1, space2 - space1 - 1);
  const std::string_view version = requestLine.substr(space2 + 1);

  std::string authorization;
  for (std::size_t start = head.find("\r\n") + 2; start < head.size();) {
    const std::size_t end = head.find("\r\n", start);
    const std::string_view line = head.substr(start, end - start);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && Lower(Trim(line.substr(0, colon))) == "proxy-authorization") {
      authorization = Trim(line.substr(colon + 1));
    }
    start = end + 2;
  }
  const std::shared_ptr<Shared::Page> page = authorization.empty() ? nullptr : shared->Find(authorization);
  if (!page) {
    return Refuse(client, "407 Proxy Authentication Required",
                  "Proxy-Authenticate: Basic realm=\"quillwatch-render\"\r\n");
  }

  const bool tunnel = method == "CONNECT";
  std::optional<Target> target;
  std::string forwarded;
  if (tunnel) {
    target = SplitAuthority(uri, {});
  } else if (Lower(uri.substr(0, 7)) == "http://") {
    const std::string_view rest = uri.substr(7);
    const std::size_t slash = rest.find_first_of("/?");
    target = SplitAuthority(rest.substr(0, slash), "80");
    std::string path(slash == std::string_view::npos ? "/" : rest.substr(slash));
    if (path.front() == '?') path.insert(0, "/");
    std::string firstLine(method);
    firstLine.append(" ").append(path).append(" ").append(version);
    forwarded = OneExchange(head, firstLine) + bytes->substr(headEnd);
  }
  if (!target) return Refuse(client, "400 Bad Request");

  int site = -1;
  switch (Connect(*shared, *page, *target, site)) {
    case Reached::kRefused: {
      // With its port: the page's own host is refused on the ports of other services.
      const std::string refused =
          (target->host.find(':') == std::string::npos ? target->host : "[" + target->host + "]") + ":" +
          target->port;
      std::lock_guard lock(page->mutex);
      if (page->refused.size() < kRefusedKept &&
          std::find(page->refused.begin(), page->refused.end(), refused) == page->refused.end()) {
        page->refused.push_back(refused);
      }
    }
      return Refuse(client, "403 Forbidden");
    case Reached::kFailed:
      return Refuse(client, "502 Bad Gateway");
    case Reached::kConnected:
      break;
  }
  if (tunnel ? SendAll(client, "HTTP/1.1 200 Connection Established\r\n\r\n") &&
                   SendAll(site, std::string_view(*bytes).substr(headEnd))
             : SendAll(site, forwarded)) {
    Relay(*shared, client, site, !tunnel);
  }
  ::close(site);
}

void Accept(const std::shared_ptr<Shared>& shared) {
  for (;;) {
    if (!Wait(*shared, shared->listener, POLLIN, -1)) return;
    const int client = ::accept4(shared->listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
      // Out of descriptors for the moment: the engine tries again.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    if (shared->connections.load() >= kMostConnections) {
      ::close(client);
      continue;
    }
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ++shared->connections;
    std::thread([shared, client] {
      Serve(shared, client);
      ::close(client);
      --shared->connections;
    }).detach();
  }
}

// The Proxy-Authorization value the engine sends with these credentials.
std::string Authorization(const GuardProxy::Credentials& credentials) {
  return "Basic " + Base64(credentials.user + ":" + credentials.password);
}

}  // namespace

std::unique_ptr<GuardProxy> GuardProxy::Start(std::string& why) {
  auto shared = std::make_shared<Shared>();
  int stop[2];
  if (::pipe2(stop, O_CLOEXEC) != 0) {
    why = std::string("no pipe: ") + std::strerror(errno);
    return nullptr;
  }
  shared->stopRead = stop[0];
  shared->stopWrite = stop[1];
  shared->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (shared->listener < 0 || ::bind(shared->listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(shared->listener, 64) != 0 ||
      ::getsockname(shared->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    why = std::string("no proxy port: ") + std::strerror(errno);
    return nullptr;
  }
  shared->self = *IpAddress::FromSocket(reinterpret_cast<const sockaddr&>(address));
  shared->port = ntohs(address.sin_port);
  return std::unique_ptr<GuardProxy>(new GuardProxy(std::move(shared)));
}

GuardProxy::GuardProxy(std::shared_ptr<Shared> shared)
    : shared_(std::move(shared)), acceptor_([shared = shared_] { Accept(shared); }) {}

int GuardProxy::Port() const { return shared_->port; }

GuardProxy::~GuardProxy() {
  // Every wait of the acceptor and the connections sees the stop; the connections end on their own.
  const char byte = 0;
  while (::write(shared_->stopWrite, &byte, 1) < 0 && errno == EINTR) {
  }
  acceptor_.join();
}

GuardProxy::Credentials GuardProxy::AddPage(const std::string& host, int port) {
  unsigned char random[16];
  std::size_t got = 0;
  while (got < sizeof random) {
    const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  Credentials credentials{kUser, {}};
  for (unsigned char byte : random) {
    credentials.password += kHex[byte >> 4];
    credentials.password += kHex[byte & 15];
  }
  auto page = std::make_shared<Shared::Page>();
  page->host = host;
  page->port = port;
  std::lock_guard lock(shared_->mutex);
  shared_->pages[Authorization(credentials)] = std::move(page);
  return credentials;
}

void GuardProxy::RemovePage(const Credentials& credentials) {
  std::lock_guard lock(shared_->mutex);
  shared_->pages.erase(Authorization(credentials));
}

std::vector<std::string> GuardProxy::Refused(const Credentials& credentials) const {
  const std::shared_ptr<Shared::Page> page = shared_->Find(Authorization(credentials));
  if (!page) return {};
  std::lock_guard lock(page->mutex);
  return page->refused;
}

}  // namespace qw::browser
