#pragma once
// The sockets of the tests' servers, the same on every system: non-blocking TCP sockets on a loopback
// address, kept from child processes, and a peer that went away is an error, never a signal.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qw::test {

// A socket, or kNoSocket.
using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// A listening socket on address (a numeric IPv4 address) and a free port, which is set; kNoSocket on failure.
Socket ListenOn(const std::string& address, int& port);
// A waiting connection, or kNoSocket when none waits.
Socket AcceptFrom(Socket listener);
// Connections that reached the listener's queue and are not accepted yet (0 where the system does not say).
int WaitingConnections(Socket listener);

// Waits up to timeoutMs for the socket to be readable (or writable): whether it is.
bool WaitReady(Socket socket, bool writable, int timeoutMs);
// Like send and recv: bytes moved, 0 at the peer's end of stream (recv), -1 on an error or when the call
// would block (then WouldBlock() says so).
long SendSome(Socket socket, const char* bytes, std::size_t size);
long ReceiveSome(Socket socket, char* buffer, std::size_t size);
bool WouldBlock();
// Ends sending, then closes.
void CloseSocket(Socket socket);

}  // namespace qw::test
