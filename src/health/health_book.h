#pragma once
// The health of every scheme, shared by the monitoring workers that record checks and the window that shows
// them, and kept across restarts in a table of its own, scheme_state. rule and info keep their exact columns,
// so a database stays usable by older versions. The table is created at the first write; a database without
// it reads as schemes never checked, and one that refuses writes (read-only) leaves the health in memory for
// the run.

#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "health/scheme_health.h"

namespace qw {

class Connection;

// What a check changed beyond the scheme's record.
enum class HealthTurn {
  kNone,
  // The failures in a row have just reached kFailingStreak.
  kFailing,
  // The first success after kFailingStreak or more failures.
  kRecovered,
};

// How long a check that only moved the time of the last check may wait before it is written.
inline constexpr std::chrono::minutes kTimeOnlySaveEvery{10};

class HealthBook {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // clock tells how long the times of the last checks have waited (the steady clock by default).
  explicit HealthBook(Clock clock = {});

  // A check made at the time text time.
  HealthTurn Record(int id, const CheckResult& result, const std::string& time);
  // The scheme was skipped, as its site asked for a pause until ends, the time text until.
  void Paused(int id, std::string until, std::time_t ends);

  // The scheme's health; a scheme never checked has the default one.
  SchemeHealth Of(int id) const;
  std::map<int, SchemeHealth> All() const;

  // The scheme is gone (deleted, or its id given to another scheme): what the book held of it is dropped,
  // and nothing of it is written any more.
  void Forget(int id);

  // Replaces what the book holds with what the database keeps; nothing for one without the table.
  void Load(Connection& connection);

  // Writes the schemes whose state changed since the last write. Checks that only moved the time of the last
  // check wait for everything, or until the oldest of them has waited kTimeOnlySaveEvery, as a steady round
  // would otherwise write every scheme every time; saves of other changes meanwhile do not make them wait
  // longer. One unit, which nests in a transaction someone left open on the connection and, when refused,
  // undoes only itself. False when the database refused (what was not written is tried again at the next
  // save); error then receives its message, but only for the first refusal after a success, so that a
  // read-only database is reported once. alongside, when given, runs in the same unit: what must be
  // written exactly when a change of the health is (a notice that it turned).
  bool Save(Connection& connection, bool everything, std::string* error = nullptr,
            const std::string& alongside = {});

 private:
  const Clock clock_;
  mutable std::mutex mutex_;
  std::map<int, SchemeHealth> schemes_;
  // Changed beyond the time of the last check, and changed in that time alone.
  std::set<int> changed_;
  std::set<int> moved_;
  // When the oldest entry of moved_ was recorded.
  std::chrono::steady_clock::time_point movedSince_{};
  bool refused_ = false;
};

// The statement that removes what the database keeps of scheme id's health, to run with the delete of the
// scheme or with the insert that gives its id to another; "" for a database without the table.
std::string ForgetSchemeHealthStatement(Connection& connection, int id);
// Runs it; true for a database without the table. error receives the database's reason.
bool ForgetSchemeHealth(Connection& connection, int id, std::string& error);

}  // namespace qw
