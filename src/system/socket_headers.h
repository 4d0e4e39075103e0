#pragma once
// The system's declarations of socket addresses (sockaddr, sockaddr_in6, inet_pton), which live in other
// headers on each system.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif
