#include "ui/main/monitor_controller.h"

#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "log/status_log.h"
#include "monitor/monitor_worker.h"
#include "monitor/stoppable_log.h"
#include "storage/storage.h"
#include "text/gbk_text.h"
#include "ui/main/alert.h"
#include "ui/main/category_tree.h"
#include "ui/main/gbk_text.h"
#include "ui/main/message_boxes.h"

namespace qw::ui {
namespace {

constexpr std::int32_t kLowestFrequency = 10;

}  // namespace

QString RunCaptionStopped() { return QStringLiteral("监控勾选"); }
QString RunCaptionRunning() { return QStringLiteral("停止监控"); }

namespace {

// A monitoring worker's question before a round, answered on the window's thread.
struct RoundStart {
  std::mutex mutex;
  std::condition_variable_any answered;
  bool done = false;
  std::vector<int> queue;
};

}  // namespace

struct MonitorController::Worker {
  explicit Worker(StatusLog& target) : log(target, stop) {}
  std::stop_source stop;
  StoppableLog log;
  std::atomic<bool> ended{false};
  std::thread thread;
};

MonitorController::MonitorController(Storage& storage, CategoryTree& tree, QPushButton& run,
                                     QLineEdit& frequency, StatusLog& log, Alert& alert, HealthBook& health,
                                     MonitorTiming timing, QWidget* window)
    : storage_(storage),
      tree_(tree),
      run_(run),
      frequency_(frequency),
      log_(log),
      alert_(alert),
      health_(health),
      timing_(std::move(timing)),
      window_(window),
      session_(storage, health) {
  if (!timing_.interval) timing_.interval = [](std::int32_t seconds) { return seconds * 1000; };
}

MonitorController::~MonitorController() {
  if (!EndWorkers()) {
    if (timing_.leaveWithoutWorkers) {
      timing_.leaveWithoutWorkers();
    } else {
      LeaveWithoutWorkers();
    }
  }
  for (const auto& worker : workers_) worker->thread.join();
}

bool MonitorController::EndWorkers() {
  StopAll();
  if (!endingDeadline_) endingDeadline_ = std::chrono::steady_clock::now() + kEndingGrace;
  for (const auto& worker : workers_) {
    while (!worker->ended.load() && std::chrono::steady_clock::now() < *endingDeadline_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return ActiveWorkers() == 0;
}

void LeaveWithoutWorkers() {
  std::fputs("quillwatch: a monitoring worker did not end in time; leaving without it\n", stderr);
  std::_Exit(0);
}

bool MonitorController::Running() const { return run_.text() == RunCaptionRunning(); }

int MonitorController::ActiveWorkers() const {
  int active = 0;
  for (const auto& worker : workers_) active += worker->ended.load() ? 0 : 1;
  return active;
}

void MonitorController::RunClicked() {
  // The frequency is checked first, on a stop click too.
  const std::int32_t seconds = ToInteger(ToGbk(frequency_.text()));
  if (seconds < kLowestFrequency || seconds > std::numeric_limits<std::int32_t>::max() / 1000) {
    ShowMessage(window_, QStringLiteral("监控频率不能低于 10 秒"));
    frequency_.setText(QString::number(kLowestFrequency));
    return;
  }
  if (!Running()) {
    if (!LockDatabase()) return;
    run_.setText(RunCaptionRunning());
    monitoring_ = Start(kPassMonitoring, timing_.interval(seconds));
    return;
  }
  // The click does not wait for the worker; the caption changes at once.
  if (monitoring_ != nullptr) monitoring_->log.Stop();
  monitoring_ = nullptr;
  run_.setText(RunCaptionStopped());
  ReleaseIfIdle();
}

void MonitorController::CollectClicked() {
  if (!Running() && !LockDatabase()) return;
  Start(Running() ? kPassUnchecked : kPassAll, 0);
  ReleaseIfIdle();
}

void MonitorController::ReleaseIfIdle() {
  // The last worker gone and no monitoring to come, another monitor may take the database.
  if (workers_.empty() && !Running()) lock_.Release();
}

bool MonitorController::LockDatabase() {
  if (lock_.Held() || database_.empty()) return true;
  MonitorLockAttempt attempt = TryMonitorLock(database_, kWindowFrontEnd);
  if (attempt.holder) {
    ShowMessage(window_, FromGbk(MonitorBusyMessage(*attempt.holder)));
    return false;
  }
  // A lock file there that this user cannot even read may be held by a monitor no one can see.
  if (!attempt.unopenable.empty()) {
    ShowMessage(window_, FromGbk(LockUnopenableMessage(attempt)));
    return false;
  }
  // A directory that refuses to hold a lock file (read-only, say) leaves the window monitoring as before.
  lock_ = std::move(attempt.lock);
  return true;
}

MonitorController::Worker* MonitorController::Start(int passKind, std::int32_t intervalMs) {
  // The queue is read once, here on the window's thread; later ticks do not change it.
  const std::vector<int> queue = BuildQueue(tree_.Items(), passKind);
  if (queue.empty()) {
    ShowMessage(window_, QStringLiteral("执行队列为空！"));
    return nullptr;
  }
  auto& worker = *workers_.emplace_back(std::make_unique<Worker>(log_));
  Worker* raw = &worker;
  worker.thread = std::thread([this, raw, passKind, queue, intervalMs] {
    MonitorFrontEnd frontEnd;
    frontEnd.notifyNewContent = [this](StatusLog& log) {
      alert_.NotifyNewContent(log, timing_.timestamp ? timing_.timestamp() : TimestampText());
    };
    frontEnd.healthChanged = [this](int id) {
      QMetaObject::invokeMethod(
          this, [this, id] { emit schemeHealthChanged(id); }, Qt::QueuedConnection);
    };
    frontEnd.everyoneKeywords = everyoneKeywords_;
    const MonitorSettings settings{timing_.fetchLimits, timing_.render, timing_.pauseAfterStore,
                                   timing_.timestamp};
    MonitorContext context =
        session_.Context(raw->log, alert_.NewArticleFlag(), alert_.News(), settings, frontEnd);
    if (passKind == kPassMonitoring) {
      // The worker waits, reading nothing, while the window's thread loads what changed meanwhile; this
      // call comes after the worker's earlier lines, in their order.
      context.beforeRound = [this, raw](std::vector<int>& queue, std::stop_token stop) {
        auto start = std::make_shared<RoundStart>();
        start->queue = queue;
        QMetaObject::invokeMethod(
            this,
            [this, raw, start] {
              std::vector<int> next = start->queue;
              LoadWaitingSchemes(raw, &next);
              std::lock_guard lock(start->mutex);
              start->queue = std::move(next);
              start->done = true;
              start->answered.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock lock(start->mutex);
        if (!start->answered.wait(lock, stop, [&start] { return start->done; })) return false;
        queue = std::move(start->queue);
        return true;
      };
    }
    context.pushWake = pushWake_;
    RunMonitorWorker(passKind, queue, intervalMs, context, raw->stop.get_token());
    raw->ended.store(true);
    QMetaObject::invokeMethod(
        this, [this, raw] { Ended(raw); }, Qt::QueuedConnection);
  });
  return raw;
}

void MonitorController::Ended(Worker* worker) {
  for (auto it = workers_.begin(); it != workers_.end(); ++it) {
    if (it->get() != worker) continue;
    (*it)->thread.join();
    if (monitoring_ == worker) monitoring_ = nullptr;
    workers_.erase(it);
    LoadWaitingSchemes(nullptr, nullptr);
    ReleaseIfIdle();
    return;
  }
}

bool MonitorController::OthersEnded(const Worker* except) const {
  for (const auto& worker : workers_) {
    if (worker.get() != except && !worker->ended.load()) return false;
  }
  return true;
}

void MonitorController::ReloadSchemes() {
  if (OthersEnded(nullptr)) {
    tree_.LoadSchemeTree();
  } else {
    tree_.ShowSchemeChanges();
  }
}

bool MonitorController::LoadWaitingSchemes(const Worker* asking, std::vector<int>* queue) {
  if (!tree_.ChangesWaiting() || !OthersEnded(asking)) return false;
  const std::vector<int> added = tree_.WaitingAdded();
  if (!tree_.ApplySchemeChanges()) return false;
  if (queue != nullptr) *queue = RequeueAfterReload(tree_.Items(), *queue, added);
  return true;
}

void MonitorController::StopAll() {
  for (const auto& worker : workers_) worker->log.Stop();
}

}  // namespace qw::ui
