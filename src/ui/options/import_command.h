#pragma once
// 导入…: a scheme file read and checked whole, what it holds shown with the schemes the database already
// has, and the ones the person keeps ticked stored as new schemes in one transaction.
//
// The file is read and parsed on a thread of its own, which holds nothing but the path and the bytes: a file
// of the largest size allowed takes a noticeable while, and the window stays usable and painting meanwhile.
// A progress box with 取消 shows after a moment; 取消 stops the reading and nothing is imported. The lookups
// in the database and the storing run on the window's thread once the file is read. Closing the window
// stops the reading too; its last queued call is dropped with this object.

#include <QObject>
#include <QPointer>
#include <QString>
#include <string>
#include <thread>
#include <vector>

class QProgressDialog;
class QWidget;

namespace qw {
class Connection;
class SettingsFile;
struct SchemeFileLoad;
}  // namespace qw

namespace qw::ui {

class ImportCommand final : public QObject {
  Q_OBJECT

 public:
  ImportCommand(Connection& options, SettingsFile& settings, QWidget* window);
  ~ImportCommand() override;

  // Asks for the file and starts reading it; does nothing while a file is being read.
  void Run();
  // A file is being read (the rest of the import runs within the call that ends this).
  bool Running() const { return running_; }

 signals:
  // Schemes were stored; categories (GBK) were added to the end of the list, which now holds all.
  void imported(const std::vector<std::string>& addedCategories, const std::vector<std::string>& categories);
  // The ids the imported schemes were stored under, which may be ids of schemes deleted earlier.
  void schemesStored(const std::vector<int>& ids);

 private:
  void ShowProgress(int percent);
  void Finish(SchemeFileLoad load);
  void Import(SchemeFileLoad load);

  Connection& options_;
  SettingsFile& settings_;
  QWidget* window_;
  bool running_ = false;
  QString path_;  // the file being read, as the person chose it
  QPointer<QProgressDialog> progress_;
  std::jthread worker_;
};

}  // namespace qw::ui
