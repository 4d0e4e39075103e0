// The window beside qw-watch: one monitor per database both ways, and the same lines for the same round.

#include <QAbstractButton>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "support/board_server.h"
#include "support/child_program.h"
#include "text/encoding.h"
#include "ui/main/category_tree.h"
#include "ui/main/monitor_controller.h"
#include "ui/main/status_box.h"
#include "ui_harness.h"
#include "watch/monitor_lock.h"

using namespace qw;
using namespace qw::test;
using namespace std::chrono_literals;

namespace {

// 新闻 holds B [5] (unticked, board 2); 论坛 holds A [3] and C [7] (ticked, boards 1 and 3).
void Fill(ProgramDir& dir, const BoardServer& server) {
  dir.WriteSettings({"类别=<新闻><论坛>"});
  dir.CreateDatabase();
  dir.SqlBytes(server.SchemeInsert(3, 2, "A", 1, 0, true) + server.SchemeInsert(5, 1, "B", 2, 0, false) +
               server.SchemeInsert(7, 2, "C", 3, 0, true));
}

std::vector<std::string> Args(const ProgramDir& dir, std::vector<std::string> more) {
  more.insert(more.begin(), {"--dir", dir.Path().string()});
  return more;
}

bool RoundEnded(const std::string& out) { return out.find("本轮执行完毕") != std::string::npos; }

// The lines without their empty ones, every time text of the program ("2026-12-10 9:5 7") as T.
QStringList Normalized(const QStringList& lines) {
  static const QRegularExpression time(QStringLiteral("\\d{4}-\\d{1,2}-\\d{1,2} \\d{1,2}:\\d{1,2} \\d{1,2}"));
  QStringList out;
  for (QString line : lines) {
    if (line.isEmpty()) continue;
    out << line.replace(time, QStringLiteral("T"));
  }
  return out;
}

}  // namespace

class WatchLockTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallQtPump(); }

  void theWindowAndQwWatchShareNoDatabase() {
    BoardServer server;
    server.SetArticles(1, {{1, "A1"}});
    server.SetArticles(3, {{1, "C1"}});
    ProgramDir dir;
    Fill(dir, server);
    auto harness = StartedWindow(dir);
    ui::MainWindow& window = harness->Window();
    QCOMPARE(window.Tree().ItemCount(), 5);

    {
      ChildProgram watch(QW_WATCH_BIN, Args(dir, {"--interval", "600"}));
      QVERIFY2(watch.WaitForOutput(RoundEnded, 30s), watch.Err().c_str());
      const QString refusal =
          QStringLiteral("qw-watch（进程 %1）正在监控这个数据库，停止它后才能在窗口中监控。")
              .arg(watch.Pid());
      for (const char* button : {"运行", "超级按钮1"}) {
        harness->messages.clear();
        window.findChild<QAbstractButton*>(QString::fromUtf8(button))->click();
        QCOMPARE(harness->messages.size(), std::size_t{1});
        QCOMPARE(harness->messages[0].text, refusal);
        QCOMPARE(window.RunButton().text(), QStringLiteral("监控勾选"));
        QCOMPARE(window.Monitor().ActiveWorkers(), 0);
      }
      // Reading goes on: the tree loads anew and keeps every scheme.
      window.Tree().LoadSchemeTree();
      QCOMPARE(window.Tree().ItemCount(), 5);
      watch.Signal(SIGTERM);
      QCOMPARE(watch.Wait(10s).value_or(-2), 0);
    }

    // With qw-watch gone the window monitors, and a qw-watch started meanwhile is the one refused.
    harness->messages.clear();
    window.RunButton().click();
    QCOMPARE(window.RunButton().text(), QStringLiteral("停止监控"));
    QVERIFY(harness->messages.empty());
    const ProgramRun refused = RunProgram(QW_WATCH_BIN, Args(dir, {"--once"}));
    QCOMPARE(refused.status, 3);
    QVERIFY2(refused.err.find("monitored by the window (pid " + std::to_string(::getpid()) + ")") !=
                 std::string::npos,
             refused.err.c_str());
    // Stopped, the window lets the database go once its worker has ended.
    window.RunButton().click();
    QTRY_VERIFY(!std::filesystem::exists(MonitorLockPath(dir.Database())));
    QCOMPARE(RunProgram(QW_WATCH_BIN, Args(dir, {"--once"})).status, 0);
  }

  void theLinesOfARoundAreTheWindows() {
    BoardServer server;
    server.SetArticles(1, {{2, "A2"}, {1, "A1"}});
    server.SetArticles(3, {{1, "C1"}});
    server.SetStatus(3, 404);
    ProgramDir windowDir;
    ProgramDir watchDir;
    Fill(windowDir, server);
    Fill(watchDir, server);

    // One round and a long wait after it, so the box keeps the round's lines.
    ui::MonitorTiming timing = FastTiming();
    timing.interval = [](std::int32_t) { return 600'000; };
    auto harness = StartedWindow(windowDir, true, timing);
    ui::MainWindow& window = harness->Window();
    window.Status().SetStatusText("");
    window.RunButton().click();
    QTRY_VERIFY(harness->StatusText().contains(QStringLiteral("发现有新内容")));
    window.RunButton().click();
    QTRY_COMPARE(window.Monitor().ActiveWorkers(), 0);
    QStringList windowLines = harness->StatusText().split('\n');
    qsizetype alert = 0;
    while (alert < windowLines.size() && !windowLines[alert].startsWith(QStringLiteral("发现有新内容")))
      ++alert;
    windowLines = windowLines.mid(0, alert + 1);

    const ProgramRun run = RunProgram(QW_WATCH_BIN, Args(watchDir, {"--once"}));
    QCOMPARE(run.status, 1);
    QStringList watchLines;
    for (const QString& line : QString::fromStdString(run.out).split('\n')) {
      // Each line after its time of day: "2026-12-13 07:43:12 ".
      watchLines << line.mid(20);
    }
    QCOMPARE(Normalized(watchLines), Normalized(windowLines));
    QVERIFY(windowLines.size() > 5);
  }
};

QTEST_MAIN(WatchLockTest)
#include "watch_lock_test.moc"
