// 登录获取 against a local members-only board: the login window (the helper built for the tests, driven by
// its test hook) fills COOKIE with what a fetch of the board sends, and 规则测试 then finds the list. The
// board's login service on 127.0.0.2 plays a site on the internet (the helper's test seam).

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <cstdio>
#include <cstdlib>

#include "support/engine_sandbox_check.h"
#include "support/http_test_server.h"
#include "support/login_board_server.h"
#include "support/processes.h"
#include "ui/options/hint_line.h"
#include "ui/options/options_window.h"
#include "ui/options/scheme_editor.h"
#include "ui_harness.h"

using namespace qw;
using namespace qw::test;

namespace {

template <typename T>
T& Control(QWidget& window, const char* name) {
  T* control = window.findChild<T*>(QString::fromUtf8(name));
  if (control == nullptr) qFatal("no control %s", name);
  return *control;
}

// While it is capturing, programs started take a file of its own as their standard error, which Text reads.
class StandardErrorOfPrograms {
 public:
  StandardErrorOfPrograms() : file_(std::tmpfile()), saved_(::dup(STDERR_FILENO)) {
    std::fflush(stderr);
    ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~StandardErrorOfPrograms() {
    EndCapture();
    std::fclose(file_);
  }
  void EndCapture() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  std::string Text() const {
    std::string text;
    char buffer[4096];
    for (ssize_t n, at = 0; (n = ::pread(::fileno(file_), buffer, sizeof buffer, at)) > 0; at += n)
      text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }

 private:
  std::FILE* file_;
  int saved_;
};

// The options window over a started window on a fresh program directory, with the given helpers.
struct Options {
  Options(int tab, std::string loginHelper, std::string renderHelper = {}) {
    dir.WriteSettings({"类别=<论坛>"});
    dir.CreateDatabase();
    harness = StartedWindow(dir);
    ui::OptionsContext context{
        harness->Store(), dir.Database(), harness->Window().Settings(), harness->Window().Sql(), {}, {}};
    context.fetchLimits.totalTimeout = std::chrono::milliseconds(5000);
    context.render.loginHelperPath = std::move(loginHelper);
    context.render.helperPath = std::move(renderHelper);
    window = std::make_unique<ui::OptionsWindow>(std::move(context), tab);
  }

  ProgramDir dir;
  std::unique_ptr<Harness> harness;
  std::unique_ptr<ui::OptionsWindow> window;
};

}  // namespace

class LoginWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The script says something on the page's console, which the helper keeps off the program's stderr.
    ::setenv("QUILLWATCH_LOGIN_TEST_SCRIPT",
             (std::string("console.log('the page talks'); ") + LoginBoardServer::LoginScript()).c_str(), 1);
    ::setenv("QUILLWATCH_TEST_PUBLIC_ADDRESSES", "127.0.0.2", 1);
  }

  void aLoginFillsCookieWithWhatTheBoardsFetchSends() {
    QW_QSKIP_WITHOUT_ENGINE_SANDBOX();
    LoginBoardServer board;
    Options options(ui::OptionsWindow::kSchemeListTab, QW_LOGIN_BIN);
    ui::OptionsWindow& window = *options.window;
    window.Editor().showRequested();
    auto& cookie = Control<QLineEdit>(window, "cookie框");
    Control<QLineEdit>(window, "编辑框_网址").setText(QString::fromStdString(board.BoardUrl()));
    Control<QLineEdit>(window, "采集前").setText(QStringLiteral("<ul id=\"threads\">"));
    Control<QLineEdit>(window, "采集后").setText(QStringLiteral("</ul>"));
    Control<QComboBox>(window, "正则框").setEditText(QStringLiteral(R"re(<a href="(.*?)">(.*?)</a>)re"));

    // Without the login the board refuses.
    window.Editor().TestRule();
    QCOMPARE(Control<QTreeWidget>(window, "测试列表框").topLevelItemCount(), 0);

    StandardErrorOfPrograms helperErrors;
    Control<QPushButton>(window, "登录获取").click();
    helperErrors.EndCapture();
    QTRY_VERIFY_WITH_TIMEOUT(!cookie.text().isEmpty(), 30000);
    // The board's session alone: not the login service's cookie of another host, nor one for another path.
    QCOMPARE(cookie.text(), QString::fromStdString(board.SessionCookie()));
    QTRY_VERIFY_WITH_TIMEOUT(ChildrenNamed("quillwatch-login").empty(), 5000);
    // Neither the engine's talk nor the page's reached the program's standard error.
    QCOMPARE(QString::fromStdString(helperErrors.Text()), QString());
    for (const ui::MessageRequest& m : options.harness->messages)
      QVERIFY(!m.text.contains(QStringLiteral("secret")));

    window.Editor().TestRule();
    auto& results = Control<QTreeWidget>(window, "测试列表框");
    QCOMPARE(results.topLevelItemCount(), 3);
    QCOMPARE(results.topLevelItem(0)->text(2), QStringLiteral("会员帖子3"));
  }

  // 重新登录 of the start page: the window opens with the scheme in the editor, 登录获取 beside its COOKIE.
  void theWindowCanOpenOnASchemesEditor() {
    ProgramDir dir;
    dir.WriteSettings({"类别=<论坛>"});
    dir.CreateDatabase();
    dir.Sql(
        "insert into rule(id, class, name, url, cookie, isdo, type) "
        "values(4, 1, '会员版', 'http://127.0.0.1:9/forum-2-1.html', 'sid=old', '1', '0');");
    std::unique_ptr<Harness> harness = StartedWindow(dir);
    ui::OptionsContext context{
        harness->Store(), dir.Database(), harness->Window().Settings(), harness->Window().Sql(), {}, {}};
    context.editScheme = 4;
    ui::OptionsWindow window(std::move(context), ui::OptionsWindow::kSchemeListTab);
    QCOMPARE(window.Tabs().currentIndex(), static_cast<int>(ui::OptionsWindow::kEditorTab));
    QCOMPARE(Control<QLineEdit>(window, "编辑框_站名").text(), QStringLiteral("会员版"));
    QCOMPARE(Control<QLineEdit>(window, "cookie框").text(), QStringLiteral("sid=old"));
    QVERIFY(Control<QPushButton>(window, "登录获取").isEnabled());
  }

  // A window closed without a login hands back no cookie: the one the user typed stays.
  void aWindowClosedWithoutALoginKeepsTheTypedCookie() {
    QW_QSKIP_WITHOUT_ENGINE_SANDBOX();
    LoginBoardServer board;
    // The board's login page loaded, the window ends at once, as closing it does.
    ::setenv("QUILLWATCH_LOGIN_TEST_SCRIPT", "true", 1);
    Options options(ui::OptionsWindow::kEditorTab, QW_LOGIN_BIN);
    ui::OptionsWindow& window = *options.window;
    auto& cookie = Control<QLineEdit>(window, "cookie框");
    auto& hint = Control<ui::HintLine>(window, "测试提示");
    Control<QLineEdit>(window, "编辑框_网址").setText(QString::fromStdString(board.BoardUrl()));
    cookie.setText(QStringLiteral("sid=typed"));
    Control<QPushButton>(window, "登录获取").click();
    QTRY_VERIFY_WITH_TIMEOUT(hint.HintText().startsWith(QStringLiteral("登录窗口已关闭，没有获取到 Cookie")),
                             30000);
    QCOMPARE(cookie.text(), QStringLiteral("sid=typed"));
    ::setenv("QUILLWATCH_LOGIN_TEST_SCRIPT", LoginBoardServer::LoginScript(), 1);
  }

  // An editor that closes while its login window is open ends the window's helper and every engine process.
  void aLoginWindowEndsWithItsEditor() {
    QW_QSKIP_WITHOUT_ENGINE_SANDBOX();
    LoginBoardServer board;
    ::setenv("QUILLWATCH_LOGIN_TEST_SCRIPT", "false", 1);
    Options options(ui::OptionsWindow::kEditorTab, QW_LOGIN_BIN);
    Control<QLineEdit>(*options.window, "编辑框_网址").setText(QString::fromStdString(board.BoardUrl()));
    Control<QPushButton>(*options.window, "登录获取").click();
    QTRY_VERIFY_WITH_TIMEOUT(!ChildrenNamed("quillwatch-login").empty(), 10000);
    options.window.reset();
    QVERIFY(ChildrenNamed("quillwatch-login").empty());
    ::setenv("QUILLWATCH_LOGIN_TEST_SCRIPT", LoginBoardServer::LoginScript(), 1);
  }

  // Where the system refuses user namespaces (here made so for the helpers the program runs), rendering and
  // 登录获取 say why, and nothing is half done: no page asked for, no helper left, the typed cookie kept.
  void whereUserNamespacesAreRefusedTheBrowserSaysWhyAndStartsNothing() {
    const QString why =
        QStringLiteral("系统不允许建立用户命名空间，浏览器无法在沙箱中运行（Operation not permitted）");
    HttpTestServer site([](const ReceivedRequest&) { return MakeResponse(200, "<ul><li>T1</li></ul>"); });
    Options options(ui::OptionsWindow::kEditorTab, QW_DENY_BIN, QW_DENY_BIN);
    ui::OptionsWindow& window = *options.window;
    auto& cookie = Control<QLineEdit>(window, "cookie框");
    Control<QLineEdit>(window, "编辑框_网址").setText(QString::fromStdString(site.Url("/")));
    Control<QCheckBox>(window, "浏览器渲染").setChecked(true);
    Control<QComboBox>(window, "正则框").setEditText(QStringLiteral("<li>(.*?)</li>"));
    cookie.setText(QStringLiteral("sid=typed"));

    ::setenv("QW_DENIED_PROGRAM", QW_RENDER_BIN, 1);
    window.Editor().TestRule();
    QCOMPARE(Control<QPlainTextEdit>(window, "测试编辑框").toPlainText(),
             QStringLiteral("浏览器渲染失败：") + why);
    QVERIFY(ChildrenNamed("quillwatch-render").empty());

    ::setenv("QW_DENIED_PROGRAM", QW_PROGRAM_LOGIN_BIN, 1);
    const std::vector<ui::MessageRequest>& messages = options.harness->messages;
    const std::size_t before = messages.size();
    Control<QPushButton>(window, "登录获取").click();
    QTRY_VERIFY_WITH_TIMEOUT(messages.size() > before, 30000);
    QCOMPARE(messages.back().text, why);
    QTRY_VERIFY_WITH_TIMEOUT(ChildrenNamed("quillwatch-login").empty(), 5000);
    QCOMPARE(cookie.text(), QStringLiteral("sid=typed"));
    QCOMPARE(site.Requests().size(), std::size_t{0});
    ::unsetenv("QW_DENIED_PROGRAM");
  }
};

QTEST_MAIN(LoginWindowTest)
#include "login_window_test.moc"
