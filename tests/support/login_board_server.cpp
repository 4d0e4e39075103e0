#include "support/login_board_server.h"

#include "text/encoding.h"

namespace qw::test {
namespace {

constexpr char kBoardPath[] = "/forum-2-1.html";

std::string RequestLine(const ReceivedRequest& request) {
  return request.raw.substr(0, request.raw.find("\r\n"));
}

// The value of a cookie the request carries, or empty.
std::string CookieValue(const ReceivedRequest& request, const std::string& name) {
  const std::size_t line = request.raw.find("\r\nCookie: ");
  if (line == std::string::npos) return {};
  const std::size_t end = request.raw.find("\r\n", line + 2);
  const std::string cookies = "; " + request.raw.substr(line + 10, end - line - 10) + ";";
  const std::size_t at = cookies.find("; " + name + "=");
  if (at == std::string::npos) return {};
  const std::size_t from = at + 3 + name.size();
  return cookies.substr(from, cookies.find(';', from) - from);
}

std::string ListPage() {
  std::string page = "<html><head><title>board</title></head><body>\r\n<ul id=\"threads\">\r\n";
  for (int i = 3; i >= 1; --i) {
    page += "<li><a href=\"thread-" + std::to_string(100 + i) + ".html\">" + Utf8ToGbk("会员帖子") +
            std::to_string(i) + "</a></li>\r\n";
  }
  return page + "</ul></body></html>";
}

}  // namespace

LoginBoardServer::LoginBoardServer() {
  board_ = std::make_unique<HttpTestServer>([this](const ReceivedRequest& r) { return Board(r); });
  ServerOptions options;
  options.address = "127.0.0.2";
  service_ = std::make_unique<HttpTestServer>(
      [this](const ReceivedRequest& r, ResponseStream& stream) { stream.Send(Service(r)); }, options);
}

LoginBoardServer::~LoginBoardServer() = default;

std::string LoginBoardServer::BoardUrl() const { return board_->Url(kBoardPath); }

std::string LoginBoardServer::SessionCookie() const {
  std::lock_guard lock(mutex_);
  return "sid=s" + std::to_string(logins_);
}

std::string LoginBoardServer::NewSession() {
  std::lock_guard lock(mutex_);
  return "sid=s" + std::to_string(++logins_);
}

void LoginBoardServer::SetRefusal(Refusal refusal) {
  std::lock_guard lock(mutex_);
  refusal_ = refusal;
}

void LoginBoardServer::ExpireSessions() {
  std::lock_guard lock(mutex_);
  firstLive_ = logins_ + 1;
}

const char* LoginBoardServer::LoginScript() {
  return R"js((function () {
  const form = document.querySelector('form');
  if (form && form.password) {
    form.username.value = 'reader';
    form.password.value = 'secret-word';
    form.submit();
    return false;
  }
  return !!document.getElementById('threads');
})())js";
}

std::string LoginBoardServer::Board(const ReceivedRequest& request) {
  std::lock_guard lock(mutex_);
  const std::string line = RequestLine(request);
  if (line.starts_with(std::string("GET ") + kBoardPath + " ")) {
    const std::string sid = CookieValue(request, "sid");
    if (sid.size() > 1 && std::atoi(sid.c_str() + 1) >= firstLive_ && std::atoi(sid.c_str() + 1) <= logins_) {
      return MakeResponse(200, ListPage(), "Content-Type: text/html; charset=gbk");
    }
    if (refusal_ == Refusal::kRedirect) {
      return MakeResponse(302, "", "Location: /member.php?mod=logging&action=login");
    }
    return MakeResponse(403,
                        Utf8ToGbk("<html><body>抱歉，您需要登录后才能访问") + LoginForm() + "</body></html>",
                        "Content-Type: text/html; charset=gbk");
  }
  if (line.starts_with("GET /member.php?mod=logging&action=login ")) {
    return MakeResponse(200, "<html><body>" + LoginForm() + "</body></html>",
                        "Content-Type: text/html; charset=gbk");
  }
  if (line.starts_with("GET /login/back?ticket=ok ")) {
    ++logins_;
    return MakeResponse(302, "",
                        "Location: " + std::string(kBoardPath) + "\r\nSet-Cookie: sid=s" +
                            std::to_string(logins_) +
                            "; Path=/; HttpOnly\r\nSet-Cookie: admin=1; Path=/admin");
  }
  return MakeResponse(404, "");
}

std::string LoginBoardServer::LoginForm() const {
  return "<form method=\"post\" action=\"" + service_->Url("/sso") +
         "\"><input name=\"username\"><input type=\"password\" "
         "name=\"password\"><button>login</button></form>";
}

std::string LoginBoardServer::Service(const ReceivedRequest& request) {
  const bool signedIn = RequestLine(request).starts_with("POST /sso ") &&
                        request.raw.find("password=secret-word") != std::string::npos;
  if (!signedIn) return MakeResponse(403, "");
  return MakeResponse(302, "",
                      "Location: " + board_->Url("/login/back?ticket=ok") + "\r\nSet-Cookie: sso=1; Path=/");
}

}  // namespace qw::test
