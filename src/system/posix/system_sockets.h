#pragma once
// Where this system declares socket addresses (sockaddr, sockaddr_in6) and inet_pton.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
