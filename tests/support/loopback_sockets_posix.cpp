#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "support/loopback_sockets.h"

namespace qw::test {

Socket ListenOn(const std::string& address, int& port) {
  // Writing to a socket whose peer has gone raises SIGPIPE, which OpenSSL's socket writes do not suppress.
  static const bool ignored = [] {
    ::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)ignored;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  if (::inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1) return kNoSocket;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoSocket;
  socklen_t length = sizeof at;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&at), length) != 0 || ::listen(fd, 128) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
    ::close(fd);
    return kNoSocket;
  }
  port = ntohs(at.sin_port);
  return fd;
}

Socket AcceptFrom(Socket listener) {
  const int fd = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  return fd < 0 ? kNoSocket : fd;
}

int WaitingConnections(Socket listener) {
  // For a listening socket the kernel reports the connections waiting to be accepted as unacked.
  tcp_info info{};
  socklen_t length = sizeof info;
  return ::getsockopt(static_cast<int>(listener), IPPROTO_TCP, TCP_INFO, &info, &length) == 0
             ? static_cast<int>(info.tcpi_unacked)
             : 0;
}

bool WaitReady(Socket socket, bool writable, int timeoutMs) {
  pollfd p{static_cast<int>(socket), static_cast<short>(writable ? POLLOUT : POLLIN), 0};
  return ::poll(&p, 1, timeoutMs) > 0;
}

long SendSome(Socket socket, const char* bytes, std::size_t size) {
  return ::send(static_cast<int>(socket), bytes, size, MSG_NOSIGNAL);
}

long ReceiveSome(Socket socket, char* buffer, std::size_t size) {
  return ::recv(static_cast<int>(socket), buffer, size, 0);
}

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

void CloseSocket(Socket socket) {
  ::shutdown(static_cast<int>(socket), SHUT_WR);
  ::close(static_cast<int>(socket));
}

}  // namespace qw::test
