#pragma once
// The door between the web engine and the network. The engine is told to make every connection through this
// small HTTP proxy on 127.0.0.1; the proxy resolves each host itself, asks the page's address rule
// (render/address_rule.h) about every address, and connects to exactly an address the rule allows. A page
// so never reaches this machine or the user's network beyond its own service, whatever its names resolve
// to; the page's own host is resolved once, and every connection to it goes where that first answer said.
//
// Each page has credentials of its own, which its engine page gives when the proxy asks (407): they tell the
// proxy which page, and so which rule, a connection serves, and keep other users of the machine from using
// the port. Plain http requests are forwarded one per connection; https and WebSockets pass as CONNECT
// tunnels. Every connection is bounded in time; at most kMostConnections are open at once.

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qw::browser {

class GuardProxy {
 public:
  // Listening on a free port of 127.0.0.1; nothing, and why in English, when it cannot.
  static std::unique_ptr<GuardProxy> Start(std::string& why);
  ~GuardProxy();
  GuardProxy(const GuardProxy&) = delete;
  GuardProxy& operator=(const GuardProxy&) = delete;

  int Port() const;

  // A page whose own address is host on port: the user name and password its connections must carry.
  struct Credentials {
    std::string user;
    std::string password;
  };
  Credentials AddPage(const std::string& host, int port);
  // The page has gone: its credentials open nothing any more.
  void RemovePage(const Credentials& credentials);
  // The hosts, as "host:port", whose every address the rule refused to the page so far (the first few).
  std::vector<std::string> Refused(const Credentials& credentials) const;

  struct Shared;

 private:
  explicit GuardProxy(std::shared_ptr<Shared> shared);

  std::shared_ptr<Shared> shared_;
  std::thread acceptor_;
};

}  // namespace qw::browser
