#pragma once
// The monitoring controls: 运行 starts and stops the cycles, 获取 / 超级按钮1 run one pass. Each run is a
// worker thread of its own; the window reads the tree and the frequency for it at its start and never waits
// for it, except for the moment of ending the program.

#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "extract/collect_scheme.h"
#include "fetch/http_fetcher.h"
#include "keywords/title_judge.h"
#include "render/render_session.h"
#include "watch/monitor_lock.h"
#include "watch/monitor_session.h"

class QLineEdit;
class QPushButton;
class QWidget;

namespace qw {
class HealthBook;
class StatusLog;
struct Storage;
}  // namespace qw

namespace qw::ui {

class Alert;
class CategoryTree;

// The times a monitoring run works with; tests shorten them.
struct MonitorTiming {
  // The wait between cycles for a frequency in seconds (its milliseconds by default).
  std::function<std::int32_t(std::int32_t seconds)> interval{};
  // After each stored article (400 ms and the window's events by default).
  std::function<void()> pauseAfterStore{};
  std::function<std::string()> timestamp{};
  FetchLimits fetchLimits{};
  // The renderer of schemes fetched through the browser (quillwatch-render beside the program by default).
  RenderSettings render{};
  // What ending the program does about a worker that has not ended within kEndingGrace: by default it
  // leaves the process at once (LeaveWithoutWorkers). Where it returns (a test's), the worker is waited for.
  std::function<void()> leaveWithoutWorkers{};
};

// Ending the program waits this long for its workers.
inline constexpr std::chrono::milliseconds kEndingGrace{1000};

// Ends the process around a worker deep in a wait that knows no stop, rather than hang. Nothing is lost:
// the database's journal keeps every statement whole.
[[noreturn]] void LeaveWithoutWorkers();

// The captions of 运行; which one it shows is whether monitoring runs.
QString RunCaptionStopped();
QString RunCaptionRunning();

class MonitorController final : public QObject {
  Q_OBJECT

 public:
  MonitorController(Storage& storage, CategoryTree& tree, QPushButton& run, QLineEdit& frequency,
                    StatusLog& log, Alert& alert, HealthBook& health, MonitorTiming timing, QWidget* window);
  // Stops every worker and waits for them until kEndingGrace has passed since the program began to end; a
  // worker still running then is left behind with the process (leaveWithoutWorkers).
  ~MonitorController() override;

  // A click on 运行.
  void RunClicked();
  // A click on 获取 or 超级按钮1.
  void CollectClicked();

  bool Running() const;
  // Workers that have not ended yet.
  int ActiveWorkers() const;
  // Asks every worker to end; none writes a line or runs a statement after this returns.
  void StopAll();
  // The program ends: asks every worker to end and waits until they have, or until kEndingGrace has passed
  // since the first call; true when none is running any more.
  bool EndWorkers();
  // Where each round reads the keyword lists of every scheme; called on the workers' threads.
  void SetEveryoneKeywords(std::function<KeywordLists()> read) { everyoneKeywords_ = std::move(read); }
  // The database the workers store into: while they run, this window is its one monitor, and while another
  // (qw-watch) is, monitoring and collecting refuse with a message. Without it nothing is locked.
  void SetDatabasePath(std::filesystem::path path) { database_ = std::move(path); }
  // The schemes changed in the database: the tree loads them and the scheme cache with them when no worker
  // reads the cache; otherwise the tree shows the changes as waiting, and they are loaded at the start of
  // the next monitoring round or when the last worker has ended, whichever comes first.
  void ReloadSchemes();
  // Wakes the push sender after a pass queued messages; called on the workers' threads.
  void SetPushWake(std::function<void()> wake) { pushWake_ = std::move(wake); }

 signals:
  // A worker has recorded a check of the scheme (or skipped it for its site's pause).
  void schemeHealthChanged(int id);

 private:
  struct Worker;

  // Builds the queue from the tree and starts a worker on it; nullptr for an empty queue.
  Worker* Start(int passKind, std::int32_t intervalMs);
  void Ended(Worker* worker);
  // Holds the database's monitor lock for the workers; false, with the message shown, while another monitor
  // holds it.
  bool LockDatabase();
  void ReleaseIfIdle();
  // Whether every worker but except has ended, so none reads the scheme cache.
  bool OthersEnded(const Worker* except) const;
  // Loads the changes waiting in the tree when no worker but asking reads the cache; with queue, the
  // running monitoring worker's queue follows them. False when nothing was loaded.
  bool LoadWaitingSchemes(const Worker* asking, std::vector<int>* queue);

  Storage& storage_;
  CategoryTree& tree_;
  QPushButton& run_;
  QLineEdit& frequency_;
  StatusLog& log_;
  Alert& alert_;
  HealthBook& health_;
  MonitorTiming timing_;
  std::function<KeywordLists()> everyoneKeywords_;
  std::function<void()> pushWake_;
  QWidget* window_;
  // The locks, markers and site pauses every worker shares, and the wiring of each worker.
  MonitorSession session_;
  std::filesystem::path database_;
  // Held while any worker runs.
  MonitorLock lock_;
  std::list<std::unique_ptr<Worker>> workers_;
  Worker* monitoring_ = nullptr;
  std::optional<std::chrono::steady_clock::time_point> endingDeadline_;
};

}  // namespace qw::ui
