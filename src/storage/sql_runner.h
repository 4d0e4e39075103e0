#pragma once
// The one serialized way statements run on the main connection, each leaving its result line in the status
// log.

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "storage/database.h"
#include "storage/database_busy.h"

namespace qw {

class StatusLog;

struct SqlResult {
  bool ok = false;
  // "SQL成功！" or "SQL出错：" + error + "，请重启软件！", in GBK.
  std::string text;
};

class SqlRunner {
 public:
  // A runner of a worker carries the worker's stop token: once stop is requested, a statement that has not
  // taken the busy flag yet is dropped without running and without a line.
  SqlRunner(Connection& main, DatabaseBusy& busy, StatusLog& log, std::stop_token stop = {})
      : main_(main), busy_(busy), log_(log), stop_(std::move(stop)) {}

  // Waits for the busy flag in 100 ms steps, runs the text, logs "\r\n" + statement + result text.
  SqlResult Run(std::string_view statements);
  // The same, with the text's statements as one transaction: all of them, or none when one fails (undone
  // before the flag is given back, so no other statement can fall into it). Logged as Run logs it.
  SqlResult RunTogether(std::string_view statements);

  // A query under the same flag, without a status line; nothing once stopped.
  ResultTable Select(std::string_view statement);
  // Work of the program's own on the connection under the same flag, without a status line (what follows
  // from a statement the runner ran); false, without running it, once stopped.
  bool Tidy(const std::function<bool(Connection&)>& work);

  // The line Run writes for a statement with its outcome, for statements run without one (in Tidy) and told
  // later: "\r\n" + statement + result text.
  void Log(std::string_view statement, const SqlResult& result);
  // The result of a statement that succeeded, or failed with error.
  static SqlResult ResultOf(bool ok, const std::string& error);

 private:
  SqlResult RunLogged(std::string_view statements, bool together);

  Connection& main_;
  DatabaseBusy& busy_;
  StatusLog& log_;
  std::stop_token stop_;
};

}  // namespace qw
