#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#include "support/loopback_sockets.h"

namespace qw::test {
namespace {

SOCKET Native(Socket socket) { return static_cast<SOCKET>(socket); }

void StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}

bool MakeNonBlocking(SOCKET socket) {
  u_long on = 1;
  return ioctlsocket(socket, FIONBIO, &on) == 0;
}

}  // namespace

Socket ListenOn(const std::string& address, int& port) {
  StartWinsock();
  sockaddr_in at{};
  at.sin_family = AF_INET;
  if (inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1) return kNoSocket;
  const SOCKET fd = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (fd == INVALID_SOCKET) return kNoSocket;
  int length = sizeof at;
  if (!MakeNonBlocking(fd) || bind(fd, reinterpret_cast<sockaddr*>(&at), length) != 0 || listen(fd, 128) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
    closesocket(fd);
    return kNoSocket;
  }
  port = ntohs(at.sin_port);
  return static_cast<Socket>(fd);
}

Socket AcceptFrom(Socket listener) {
  const SOCKET fd = accept(Native(listener), nullptr, nullptr);
  if (fd == INVALID_SOCKET) return kNoSocket;
  SetHandleInformation(reinterpret_cast<HANDLE>(fd), HANDLE_FLAG_INHERIT, 0);
  MakeNonBlocking(fd);
  return static_cast<Socket>(fd);
}

int WaitingConnections(Socket) { return 0; }

bool WaitReady(Socket socket, bool writable, int timeoutMs) {
  WSAPOLLFD p{Native(socket), static_cast<short>(writable ? POLLOUT : POLLIN), 0};
  return WSAPoll(&p, 1, timeoutMs) > 0;
}

long SendSome(Socket socket, const char* bytes, std::size_t size) {
  return send(Native(socket), bytes, static_cast<int>(std::min<std::size_t>(size, 1u << 30)), 0);
}

long ReceiveSome(Socket socket, char* buffer, std::size_t size) {
  return recv(Native(socket), buffer, static_cast<int>(std::min<std::size_t>(size, 1u << 30)), 0);
}

bool WouldBlock() {
  const int code = WSAGetLastError();
  return code == WSAEWOULDBLOCK || code == WSAEINTR;
}

void CloseSocket(Socket socket) {
  shutdown(Native(socket), SD_SEND);
  closesocket(Native(socket));
}

}  // namespace qw::test
