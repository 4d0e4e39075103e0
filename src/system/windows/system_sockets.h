#pragma once
// Where this system declares socket addresses (sockaddr, sockaddr_in6) and inet_pton.

#include <winsock2.h>
#include <ws2tcpip.h>
