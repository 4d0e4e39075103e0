// Schemes fetched through the browser in a real monitoring pass: the real helper renders local pages whose
// lists are built by scripts, and the pass judges and stores them as it does fetched pages.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

#include "extract/collect_scheme.h"
#include "health/health_book.h"
#include "log/status_log.h"
#include "monitor/monitor_worker.h"
#include "monitor/scheme_locks.h"
#include "monitor/stoppable_log.h"
#include "render/render_session.h"
#include "storage/database.h"
#include "storage/database_busy.h"
#include "storage/scheme_cache.h"
#include "support/engine_sandbox_check.h"
#include "support/http_test_server.h"
#include "support/processes.h"
#include "support/script_board_server.h"
#include "support/starter_schema.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "support/waits.h"
#include "support/worker_fixture.h"
#include "text/encoding.h"

namespace qw {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;
using test::ScriptBoard;

constexpr char kStamp[] = "2026-12-10 9:5 7";
constexpr char kHelperName[] = "quillwatch-render";
// A build of the core alone builds no helper.
constexpr char kNoHelper[] = "the renderer helper is not built with the core alone";

std::vector<test::BoardArticle> Articles(int count, const std::string& prefix = "T") {
  std::vector<test::BoardArticle> articles;
  for (int id = count; id >= 1; --id) articles.push_back({id, prefix + std::to_string(id)});
  return articles;
}

bool Has(const std::string& text, const std::string& utf8) {
  return text.find(Utf8ToGbk(utf8)) != std::string::npos;
}

class RenderPassTest : public test::WorkerFixture {
 protected:
  void SetUp() override {
    if (std::string_view(QW_RENDER_BIN).empty()) GTEST_SKIP() << kNoHelper;
    QW_SKIP_WITHOUT_ENGINE_SANDBOX();
    ASSERT_EQ(OpenDatabase(db_, dir_ / "mavo.sdb", true), OpenResult::Opened);
    ASSERT_TRUE(Execute(db_, test::StarterSchema()));
    context_.pauseAfterStore = [] {};
    context_.timestamp = [] { return std::string(kStamp); };
    context_.render.helperPath = QW_RENDER_BIN;
    context_.health = &health_;
  }

  void AddScheme(int id, int board, bool render) {
    ASSERT_TRUE(Execute(db_, boards_.SchemeInsert(id, "S" + std::to_string(id), board, render)));
    RefreshSchemeCache(db_, cache_);
  }

  int Stored(const std::string& where = "1") {
    return std::stoi(Query(db_, "select count(*) from info where " + where).Cell(0, 0));
  }

  void Pass(const std::vector<int>& queue) {
    RunMonitorWorker(kPassAll, queue, 0, context_, stop_.get_token());
  }

  // The helper of the running pass, once it has started.
  static pid_t Helper() {
    pid_t helper = 0;
    EXPECT_TRUE(test::Eventually(
        [&] {
          const std::vector<pid_t> helpers = test::ChildrenNamed(kHelperName);
          helper = helpers.empty() ? 0 : helpers[0];
          return helper != 0;
        },
        seconds(10)));
    return helper;
  }

  HealthBook health_;
  test::ScriptBoardServer boards_;
};

TEST_F(RenderPassTest, AScriptBuiltListIsCollectedThroughTheBrowserOnlyAndTheRendererEndsWithThePass) {
  boards_.SetArticles(1, Articles(40));
  AddScheme(3, 1, true);
  AddScheme(5, 1, false);
  pid_t helper = 0;
  context_.pauseAfterStore = [&] {
    if (helper == 0) helper = Helper();
  };
  Pass({3, 5});
  EXPECT_EQ(Stored("planid=3"), 40);
  EXPECT_EQ(Query(db_, "select title,url from info where planid=3 order by id desc limit 1").Cell(0, 0),
            "T40");
  EXPECT_EQ(Query(db_, "select url from info where planid=3 and title='T7'").Cell(0, 0),
            "http://bbs.example/thread-7-1-1.html");
  // The plain fetch gets the shell, whose list is empty.
  EXPECT_EQ(Stored("planid=5"), 0);
  const std::string log = memory_.Text();
  EXPECT_TRUE(Has(log.substr(log.find(Utf8ToGbk("任务3已结束"))), "出错！截取源码为空"));
  // No engine process is left once the pass has ended.
  ASSERT_NE(helper, 0);
  EXPECT_EQ(test::ProcessesInGroup(helper), 0);
  EXPECT_TRUE(test::ChildrenNamed(kHelperName).empty());

  // The next pass starts a renderer of its own and finds nothing new.
  boards_.SetArticles(1, Articles(42));
  memory_.SetStatusText("");
  Pass({3});
  EXPECT_EQ(Stored("planid=3"), 42);
  EXPECT_EQ(Stored("planid=3 and title='T41'"), 1);
  EXPECT_TRUE(test::ChildrenNamed(kHelperName).empty());
}

TEST_F(RenderPassTest, TheBrowserSendsTheSchemesCookieAndIdentificationAndKeepsWhatTheSiteSets) {
  boards_.SetArticles(1, Articles(2));
  // Besides its own, the site sets cookies for other paths: the next fetch of the board does not send them.
  boards_.SetHeaderLines(1,
                         "Set-Cookie: seen=2; Path=/\r\nSet-Cookie: admin=5; Path=/admin\r\n"
                         "Set-Cookie: sid=9; Path=/board-1/list.json\r\n");
  AddScheme(3, 1, true);
  ASSERT_TRUE(Execute(db_, "update rule set cookie='sid=1; lang=zh',ua='qw-test/1.0' where id=3"));
  RefreshSchemeCache(db_, cache_);
  Pass({3});
  EXPECT_EQ(Stored(), 2);

  const std::vector<test::ReceivedRequest> requests = boards_.Requests();
  // The page and the list it asked for, and nothing the engine would ask of its own accord.
  ASSERT_EQ(requests.size(), 2u);
  const std::string& shell = requests[0].raw;
  const std::string& list = requests[1].raw;
  EXPECT_EQ(shell.rfind("GET /board-1.html ", 0), 0u) << shell;
  EXPECT_EQ(list.rfind("GET /board-1/list.json ", 0), 0u) << list;
  for (const std::string* request : {&shell, &list}) {
    EXPECT_NE(request->find("\r\nUser-Agent: qw-test/1.0\r\n"), std::string::npos) << *request;
    EXPECT_NE(request->find("sid=1"), std::string::npos) << *request;
    EXPECT_NE(request->find("lang=zh"), std::string::npos) << *request;
  }
  EXPECT_NE(list.find("seen=2"), std::string::npos) << list;
  EXPECT_EQ(shell.find("admin=5"), std::string::npos) << shell;
  // The site's cookie joins the scheme's for its next fetch, as after a fetched page.
  EXPECT_EQ(cache_.Get(3, kRuleCookie), "seen=2; sid=1; lang=zh");
}

TEST_F(RenderPassTest, AGbkBoardIsReadInTheSchemesEncodingAndStoredInGbk) {
  boards_.SetKind(1, ScriptBoard::kGbkScriptList);
  boards_.SetArticles(1, {{2, Utf8ToGbk("第二个新帖")}, {1, Utf8ToGbk("中文标题")}});
  AddScheme(3, 1, true);
  Pass({3});
  EXPECT_EQ(Stored(), 2);
  EXPECT_EQ(Stored("title='" + Utf8ToGbk("中文标题") + "'"), 1);
  EXPECT_EQ(Stored("title='" + Utf8ToGbk("第二个新帖") + "'"), 1);
}

TEST_F(RenderPassTest, AnErrorStatusSeenByTheBrowserIsAFailureOfTheSchemesHealth) {
  boards_.SetKind(1, ScriptBoard::kForbidden);
  boards_.SetArticles(1, Articles(2));
  AddScheme(3, 1, true);
  Pass({3});
  EXPECT_EQ(GbkToUtf8(health_.Of(3).outcome), "HTTP 403");
  EXPECT_EQ(health_.Of(3).failures, 1);
}

TEST_F(RenderPassTest, APageThatNeverStopsLoadingIsTakenAsItStandsAtItsDeadline) {
  boards_.SetKind(1, ScriptBoard::kNeverEnds);
  boards_.SetArticles(1, Articles(3));
  AddScheme(3, 1, true);
  context_.render.pageDeadline = milliseconds(1500);
  const auto started = Clock::now();
  Pass({3});
  EXPECT_GE(Clock::now() - started, milliseconds(1500));
  EXPECT_LT(Clock::now() - started, seconds(6));
  EXPECT_EQ(Stored(), 3);
  EXPECT_TRUE(Has(memory_.Text(), "浏览器渲染到期限时页面仍未静止，已用当时渲染出的内容"));
  // The health records that the deadline was hit, without a failure.
  EXPECT_EQ(GbkToUtf8(health_.Of(3).outcome), "匹配3条，新增3篇（浏览器渲染到期限）");
  EXPECT_EQ(health_.Of(3).failures, 0);
}

TEST_F(RenderPassTest, PagesThatBreakTheirRendererFailEveryRoundAndTheOthersStoreEachArticleOnce) {
  boards_.SetKind(1, ScriptBoard::kLoopsForever);
  boards_.SetKind(2, ScriptBoard::kEatsMemory);
  boards_.SetArticles(3, Articles(4));
  AddScheme(3, 1, true);
  AddScheme(4, 2, true);
  AddScheme(5, 3, true);
  // Long enough for the heap's ceiling to be reached on a busy machine.
  context_.render.pageDeadline = milliseconds(6000);
  for (int round = 1; round <= 2; ++round) {
    memory_.SetStatusText("");
    const auto started = Clock::now();
    Pass({3, 4, 5});
    EXPECT_LT(Clock::now() - started, seconds(30));
    const std::string log = memory_.Text();
    const std::size_t third = log.find(Utf8ToGbk("任务3已结束"));
    const std::size_t fourth = log.find(Utf8ToGbk("任务4已结束"));
    ASSERT_NE(fourth, std::string::npos) << GbkToUtf8(log);
    EXPECT_TRUE(Has(log.substr(0, third), "浏览器渲染失败：页面的脚本一直在运行，到期限仍未交出内容"))
        << GbkToUtf8(log);
    // The page that builds without end crashes its renderer, its heap having a ceiling.
    EXPECT_TRUE(Has(log.substr(third, fourth - third), "浏览器渲染失败：页面的渲染进程崩溃了"))
        << GbkToUtf8(log);
    EXPECT_TRUE(test::ChildrenNamed(kHelperName).empty());
    boards_.SetArticles(3, Articles(6));
  }
  EXPECT_EQ(Stored("planid in (3,4)"), 0);
  EXPECT_EQ(Stored("planid=5"), 6);
  // Each broken page is a failure of its scheme in its health, with the browser's reason.
  EXPECT_EQ(GbkToUtf8(health_.Of(3).outcome), "浏览器渲染失败：页面的脚本一直在运行，到期限仍未交出内容");
  EXPECT_EQ(health_.Of(3).failures, 2);
  EXPECT_EQ(GbkToUtf8(health_.Of(4).outcome), "浏览器渲染失败：页面的渲染进程崩溃了");
  EXPECT_EQ(health_.Of(4).failures, 2);
  EXPECT_EQ(health_.Of(5).failures, 0);
  EXPECT_EQ(Query(db_, "select count(distinct title) from info").Cell(0, 0), "6");
}

TEST_F(RenderPassTest, AStopMidRenderEndsTheRendererWithinASecondAndStoresNothing) {
  boards_.SetKind(1, ScriptBoard::kNeverEnds);
  boards_.SetArticles(1, Articles(3));
  AddScheme(3, 1, true);
  std::thread worker([&] { Pass({3}); });
  const pid_t helper = Helper();
  ASSERT_TRUE(test::Eventually([&] { return boards_.ShellRequests(1) == 1; }, seconds(10)));
  const auto asked = Clock::now();
  log_.Stop();
  worker.join();
  EXPECT_LT(Clock::now() - asked, seconds(1));
  EXPECT_TRUE(test::Eventually([&] { return test::ProcessesInGroup(helper) == 0; }, milliseconds(1000)));
  EXPECT_LT(Clock::now() - asked, seconds(1));
  EXPECT_EQ(Stored(), 0);
  EXPECT_TRUE(memory_.Text().empty()) << GbkToUtf8(memory_.Text());
}

// One process of the helper's tree, with the fields of /proc/PID/status this test looks at.
struct EngineProcess {
  pid_t pid = 0;
  std::string command;
  std::string uids;
  std::string seccomp;
  // The process's user, process id and network namespaces, as /proc/PID/ns names them.
  std::vector<std::string> namespaces;
  // A page's renderer: forked by the sandboxed zygote (or by the sandbox's own first process under it), so it
  // keeps the zygote's command line; it has no children of its own. (A zygote that has not forked yet looks
  // the same for a moment: the test waits for the page's renderer to be there.)
  bool renderer = false;

  std::string Text() const {
    std::string text =
        std::to_string(pid) + " " + command.substr(0, 90) + " uid" + uids + " seccomp" + seccomp;
    for (const std::string& name : namespaces) text += " " + name;
    return text;
  }
};

EngineProcess Read(pid_t pid, bool underSandboxedZygote) {
  EngineProcess process;
  process.pid = pid;
  std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
  std::getline(cmdline, process.command);
  std::replace(process.command.begin(), process.command.end(), '\0', ' ');
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    const std::string value = line.substr(line.find(':') + 1);
    if (line.starts_with("Uid:")) process.uids = value;
    if (line.starts_with("Seccomp:")) process.seccomp = value;
  }
  for (const char* kind : {"user", "pid", "net"}) {
    std::error_code unreadable;
    process.namespaces.push_back(
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/" + kind, unreadable).string());
  }
  process.renderer = underSandboxedZygote && test::ChildrenOf(pid).empty();
  return process;
}

// The helper and every process below it.
std::vector<EngineProcess> HelperTree(pid_t helper) {
  std::vector<EngineProcess> tree{Read(helper, false)};
  std::vector<std::pair<pid_t, bool>> next;
  for (pid_t child : test::ChildrenOf(helper)) next.emplace_back(child, false);
  while (!next.empty()) {
    const auto [pid, under] = next.back();
    next.pop_back();
    EngineProcess process = Read(pid, under);
    const bool sandboxedZygote = process.command.find("--type=zygote") != std::string::npos &&
                                 process.command.find("--no-zygote-sandbox") == std::string::npos;
    for (pid_t child : test::ChildrenOf(pid)) next.emplace_back(child, under || sandboxedZygote);
    tree.push_back(std::move(process));
  }
  return tree;
}

// The renderer of one round, without a pass around it.
class RendererTest : public ::testing::Test {
 protected:
  RendererTest() { settings_.helperPath = QW_RENDER_BIN; }

  void SetUp() override {
    if (settings_.helperPath.empty()) GTEST_SKIP() << kNoHelper;
    QW_SKIP_WITHOUT_ENGINE_SANDBOX();
  }

  RenderJob Job(int board) const {
    RenderJob job;
    job.url = boards_.BoardUrl(board);
    return job;
  }

  test::ScriptBoardServer boards_;
  RenderSettings settings_;
};

TEST_F(RendererTest, AHelperKilledMidPageFailsThatPageAndTheNextPageGetsAFreshOne) {
  boards_.SetKind(1, ScriptBoard::kNeverEnds);
  boards_.SetArticles(2, Articles(2));
  RenderSession session(settings_);
  RenderedPage killed;
  std::thread page([&] { killed = session.Render(Job(1), {}); });
  ASSERT_TRUE(test::Eventually([&] { return boards_.ShellRequests(1) == 1; }, seconds(10)));
  const std::vector<pid_t> helpers = test::ChildrenNamed(kHelperName);
  ASSERT_EQ(helpers.size(), 1u);
  ::kill(helpers[0], SIGKILL);
  page.join();
  EXPECT_EQ(killed.failure, Utf8ToGbk("渲染程序意外退出（信号 9）"));
  // The engine's processes went with their helper.
  EXPECT_TRUE(test::Eventually([&] { return test::ProcessesInGroup(helpers[0]) == 0; }, seconds(2)));

  const RenderedPage next = session.Render(Job(2), {});
  EXPECT_EQ(next.failure, "");
  EXPECT_NE(next.html.find("<a href=\"thread-2-1-1.html\">T2</a>"), std::string::npos) << next.html;
  EXPECT_EQ(session.Counts().helpersStarted, 2);
  EXPECT_GT(session.Counts().peakMemory, 0u);
}

TEST_F(RendererTest, APageWhoseEngineRendererIsKilledFailsAndAFreshHelperRendersTheNext) {
  boards_.SetKind(1, ScriptBoard::kNeverEnds);
  boards_.SetArticles(2, Articles(2));
  RenderSession session(settings_);
  RenderedPage killed;
  std::thread page([&] { killed = session.Render(Job(1), {}); });
  ASSERT_TRUE(test::Eventually([&] { return boards_.ShellRequests(1) == 1; }, seconds(10)));
  // The engine's renderer of the page, below the helper's sandboxed zygote.
  pid_t renderer = 0;
  ASSERT_TRUE(test::Eventually(
      [&] {
        for (const EngineProcess& process : HelperTree(test::ChildrenNamed(kHelperName).at(0))) {
          if (process.renderer && process.seccomp == "\t2") renderer = process.pid;
        }
        return renderer != 0;
      },
      seconds(5)));
  ::kill(renderer, SIGKILL);
  page.join();
  EXPECT_EQ(killed.failure, Utf8ToGbk("页面的渲染进程被终止了"));
  // An engine that lost a process may have lost more: the next page gets a fresh helper.
  const RenderedPage next = session.Render(Job(2), {});
  EXPECT_NE(next.html.find("<a href=\"thread-1-1-1.html\">T1</a>"), std::string::npos) << next.html;
  EXPECT_EQ(session.Counts().helpersStarted, 2);
}

TEST_F(RendererTest, ASiteThatSendsNothingByTheDeadlineIsAFailureNotAnEmptyPage) {
  test::HttpTestServer silent(test::HttpTestServer::NeverAnswer());
  settings_.pageDeadline = milliseconds(1500);
  RenderSession session(settings_);
  RenderJob job;
  job.url = silent.Url("/");
  const RenderedPage page = session.Render(job, {});
  EXPECT_EQ(GbkToUtf8(page.failure), "页面在期限内没有送达");
  EXPECT_EQ(page.html, "");
  // The helper is sound and stays for the next page.
  boards_.SetArticles(1, Articles(1));
  EXPECT_NE(session.Render(Job(1), {}).html.find("T1</a>"), std::string::npos);
  EXPECT_EQ(session.Counts().helpersStarted, 1);
}

// A page whose script sends the browser to something that is no page: a download, or a link for another
// program. The navigation ends without a new document, and the page still shown has settled.
TEST_F(RendererTest, ANavigationThatBringsNoNewDocumentLeavesThePageShownSettled) {
  test::HttpTestServer site([](const test::ReceivedRequest& request) {
    if (request.raw.starts_with("GET /file.zip ")) {
      return test::MakeResponse(200, std::string(100, 'z'),
                                "Content-Type: application/octet-stream\r\n"
                                "Content-Disposition: attachment; filename=file.zip\r\n");
    }
    // "/go?TARGET": the list, then the script goes to TARGET.
    const std::size_t from = request.raw.find('?') + 1;
    const std::string target = request.raw.substr(from, request.raw.find(' ', from) - from);
    return test::MakeResponse(200,
                              "<html><body><ul><li>T1</li></ul><script>setTimeout(function () {"
                              " location.href = '" +
                                  target + "'; }, 100);</script></body></html>",
                              "Content-Type: text/html\r\n");
  });
  settings_.pageDeadline = seconds(5);
  RenderSession session(settings_);
  for (const char* target : {"/file.zip", "mailto:a@example.com", "magnet:?xt=urn:btih:0",
                             "weixin://dl/business", "baiduboxapp://v1/x"}) {
    RenderJob job;
    job.url = site.Url(std::string("/go?") + target);
    const RenderedPage page = session.Render(job, {});
    EXPECT_EQ(page.failure, "") << target;
    EXPECT_FALSE(page.deadlineHit) << target;
    EXPECT_NE(page.html.find("<li>T1</li>"), std::string::npos) << target << page.html;
  }
}

// While a page renders, the helper and every process of its engine run as a user other than root, and every
// renderer of a page runs under the engine's seccomp filter in user, process id and network namespaces of its
// own. requested tells whether the page has reached the site.
void ExpectTheEngineSandboxed(const test::ScriptBoardServer& boards, const RenderSettings& settings,
                              const std::function<bool()>& requested) {
  RenderSession session(settings);
  RenderJob job;
  job.url = boards.BoardUrl(1);
  std::thread page([&] { session.Render(job, {}); });
  std::vector<EngineProcess> tree;
  const bool rendering = test::Eventually(
      [&] {
        const std::vector<pid_t> helpers = test::ChildrenNamed(kHelperName);
        if (helpers.empty()) return false;
        tree = HelperTree(helpers[0]);
        return requested() && std::any_of(tree.begin(), tree.end(), [](const auto& process) {
                 return process.renderer && process.seccomp == "\t2";
               });
      },
      seconds(10));
  std::string seen;
  for (const EngineProcess& process : tree) seen += process.Text() + "\n";
  EXPECT_TRUE(rendering) << seen;
  for (const EngineProcess& process : tree) {
    EXPECT_FALSE(process.uids.empty()) << process.Text();
    EXPECT_FALSE(process.uids.starts_with("\t0\t")) << process.Text();
    EXPECT_EQ(process.command.find("--no-sandbox"), std::string::npos) << process.Text();
    if (process.renderer) {
      EXPECT_EQ(process.seccomp, "\t2") << process.Text();
      for (std::size_t kind = 0; kind < process.namespaces.size(); ++kind) {
        EXPECT_FALSE(process.namespaces[kind].empty()) << process.Text();
        EXPECT_NE(process.namespaces[kind], tree.front().namespaces[kind]) << process.Text();
      }
    }
  }
  session.End();
  page.join();
}

TEST_F(RendererTest, EveryEngineProcessOfAPageRunsSandboxedAndNeverAsRoot) {
  boards_.SetKind(1, ScriptBoard::kNeverEnds);
  // Nothing in the caller's environment turns the sandbox off.
  ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  struct Unset {
    ~Unset() { ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX"); }
  } unset;
  ExpectTheEngineSandboxed(boards_, settings_, [&] { return boards_.ShellRequests(1) == 1; });
}

TEST_F(RendererTest, TheEngineRunsSandboxedForAnUnprivilegedProgramToo) {
  test::RunUnprivileged([&](const std::filesystem::path&) {
    if (::access(settings_.helperPath.c_str(), X_OK) != 0) {
      GTEST_SKIP() << "the user nobody cannot run " << settings_.helperPath;
    }
    // A site of the case's own: it counts its requests where this process sees them.
    test::ScriptBoardServer boards;
    boards.SetKind(1, ScriptBoard::kNeverEnds);
    ExpectTheEngineSandboxed(boards, settings_, [&] { return boards.ShellRequests(1) == 1; });
  });
}

// A document far longer than one slice of the helper's reading, with characters outside the BMP (two UTF-16
// units each) all through it, comes back whole; past the job's limit, it is cut at a character. The bulk is
// the page's data for its scripts, as pages built by scripts carry it, which the engine does not lay out.
TEST_F(RendererTest, ALongDocumentComesBackWholeOrCutAtACharacter) {
  std::string page =
      "<html><head><meta charset=\"utf-8\"></head><body><ul><li>T1</li></ul>"
      "<script type=\"application/json\">";
  int rows = 0;
  // Runs of pairs broken by single units, so that slices of any length end inside a pair somewhere.
  while (page.size() < (3u << 20)) page += "\n" + std::to_string(++rows % 10) + "😀😀😀a标😀😀";
  page += "</script><p id=\"end\">完</p></body></html>";
  test::HttpTestServer site([&](const test::ReceivedRequest&) {
    return test::MakeResponse(200, page, "Content-Type: text/html; charset=utf-8\r\n");
  });
  RenderJob job;
  job.url = site.Url("/");
  auto count = [](const std::string& text, const std::string& what) {
    int found = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++found;
    return found;
  };
  {
    RenderSession session(settings_);
    const RenderedPage whole = session.Render(job, {});
    EXPECT_EQ(whole.failure, "");
    EXPECT_EQ(count(whole.html, "😀😀😀a标😀😀"), rows);
    EXPECT_EQ(whole.html.find("\xEF\xBF\xBD"), std::string::npos);  // no half of a pair replaced
    EXPECT_NE(whole.html.find("<p id=\"end\">完</p></body></html>"), std::string::npos);
  }
  settings_.maxDocumentBytes = (3u << 19) + 1;
  RenderSession session(settings_);
  const RenderedPage cut = session.Render(job, {});
  EXPECT_EQ(cut.failure, "");
  EXPECT_LE(cut.html.size(), settings_.maxDocumentBytes);
  EXPECT_GT(cut.html.size(), settings_.maxDocumentBytes - 4);
  EXPECT_EQ(cut.html.find("\xEF\xBF\xBD"), std::string::npos);
  // It ends with a whole character: the last lead byte has all its bytes.
  std::size_t lead = cut.html.size() - 1;
  while (lead > 0 && (static_cast<unsigned char>(cut.html[lead]) & 0xC0) == 0x80) --lead;
  const unsigned char first = static_cast<unsigned char>(cut.html[lead]);
  const std::size_t length = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
  EXPECT_EQ(cut.html.size() - lead, length);
}

// A loopback port nothing listens on at the moment.
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(s);
  return ntohs(address.sin_port);
}

bool Listening(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(s);
  return connected;
}

TEST_F(RendererTest, TheEngineTakesNoDebuggingPortAndNoSwitchesFromTheEnvironment) {
  boards_.SetArticles(1, Articles(2));
  const int byVariable = FreePort();
  const int bySwitch = FreePort();
  struct Environment {
    Environment(int byVariable, int bySwitch) {
      ::setenv("QTWEBENGINE_REMOTE_DEBUGGING", ("127.0.0.1:" + std::to_string(byVariable)).c_str(), 1);
      ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", ("--remote-debugging-port=" + std::to_string(bySwitch)).c_str(),
               1);
    }
    ~Environment() {
      ::unsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
      ::unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    }
  } environment(byVariable, bySwitch);
  RenderSession session(settings_);
  const RenderedPage page = session.Render(Job(1), {});
  EXPECT_NE(page.html.find("<a href=\"thread-2-1-1.html\">T2</a>"), std::string::npos) << page.html;
  // The engine is still running: a debugging server would be listening now.
  ASSERT_EQ(test::ChildrenNamed(kHelperName).size(), 1u);
  EXPECT_FALSE(Listening(byVariable));
  EXPECT_FALSE(Listening(bySwitch));
}

}  // namespace
}  // namespace qw
