#pragma once
// A board that shows its threads to members only, on two local hosts: the board on 127.0.0.1 and its login
// service on 127.0.0.2. The board's login form posts to the service, which sets a cookie of its own host and
// sends the browser back to the board with a ticket; the board then sets its session cookie (and one for
// another path) and shows the list. Without a live session the board answers 403 or redirects to its login
// form; the test can end every session at once.

#include <memory>
#include <mutex>
#include <string>

#include "support/http_test_server.h"

namespace qw::test {

class LoginBoardServer {
 public:
  enum class Refusal { kForbidden, kRedirect };

  LoginBoardServer();
  ~LoginBoardServer();

  // The members' list, three GBK threads between <ul id="threads"> and </ul>.
  std::string BoardUrl() const;
  // The session cookie a login gives now (its value changes with every login).
  std::string SessionCookie() const;
  void SetRefusal(Refusal refusal);
  // A login made as the login window makes it: the session cookie it gives.
  std::string NewSession();
  // Every session given so far ends.
  void ExpireSessions();

  // A script for the login window's test hook: fills and sends the form, and is true once the list shows.
  static const char* LoginScript();

 private:
  std::string Board(const ReceivedRequest& request);
  std::string Service(const ReceivedRequest& request);
  std::string LoginForm() const;

  mutable std::mutex mutex_;
  Refusal refusal_ = Refusal::kForbidden;
  int logins_ = 0;
  // Sessions numbered below this have ended.
  int firstLive_ = 1;
  std::unique_ptr<HttpTestServer> board_;
  std::unique_ptr<HttpTestServer> service_;
};

}  // namespace qw::test
