#include "ui/options/import_command.h"

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QProgressDialog>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "schemes/scheme_file.h"
#include "schemes/scheme_file_load.h"
#include "schemes/scheme_import.h"
#include "storage/settings_file.h"
#include "ui/main/gbk_text.h"
#include "ui/main/message_boxes.h"
#include "ui/options/transfer_dialogs.h"
#include "ui/main/file_names.h"

namespace qw::ui {
namespace {

// A file read sooner than this shows no progress box at all.
constexpr std::chrono::milliseconds kProgressAfter{500};

void Refuse(QWidget* window, const QString& why) {
  ShowMessage(window, QStringLiteral("导入失败：") + why + QStringLiteral("\n未导入任何方案。"),
              DefaultCaption(), MessageIcon::Warning);
}

}  // namespace

ImportCommand::ImportCommand(Connection& options, SettingsFile& settings, QWidget* window)
    : QObject(window), options_(options), settings_(settings), window_(window) {}

ImportCommand::~ImportCommand() {
  // The reading notices the stop within a piece of the file or a few thousand values.
  worker_.request_stop();
  if (worker_.joinable()) worker_.join();
}

void ImportCommand::Run() {
  if (running_) return;
  TransferDialogs& dialogs = CurrentTransferDialogs();
  const std::optional<QString> path = dialogs.ChooseImportFile(window_, QDir::homePath());
  if (!path) return;

  running_ = true;
  path_ = *path;
  auto* progress =
      new QProgressDialog(QStringLiteral("正在读取方案文件…"), QStringLiteral("取消"), 0, 100, window_);
  progress->setWindowTitle(QStringLiteral("导入方案"));
  progress->setWindowModality(Qt::WindowModal);
  progress->setMinimumDuration(static_cast<int>(kProgressAfter.count()));
  progress->setAutoReset(false);
  progress->setAutoClose(false);
  progress_ = progress;
  // A finished worker of an earlier import is joined here; it ended before its result was taken.
  worker_ = std::jthread([this, file = PathFromQString(*path)](
                             std::stop_token stop) {
    SchemeFileReading reading;
    reading.stop = stop;
    reading.progress = [this](int percent) {
      QMetaObject::invokeMethod(
          this, [this, percent] { ShowProgress(percent); }, Qt::QueuedConnection);
    };
    SchemeFileLoad load = LoadSchemeFile(file, reading);
    QMetaObject::invokeMethod(
        this, [this, load = std::move(load)]() mutable { Finish(std::move(load)); }, Qt::QueuedConnection);
  });
  // The person cancels: the reading stops, and what it had read is dropped when it reports back.
  connect(progress, &QProgressDialog::canceled, this, [this] { worker_.request_stop(); });
  // Starts the clock of the minimum duration; the box shows only if the reading is not over by then.
  progress->setValue(0);
}

void ImportCommand::ShowProgress(int percent) {
  if (!running_ || !progress_ || progress_->wasCanceled()) return;
  // Through the bar, not setValue(): a window-modal box's setValue() runs the event loop, and the queued
  // end of the reading must not run inside it.
  if (auto* bar = progress_->findChild<QProgressBar*>()) bar->setValue(percent);
}

void ImportCommand::Finish(SchemeFileLoad load) {
  running_ = false;
  const bool cancelled = load.contents.cancelled || (progress_ && progress_->wasCanceled());
  if (progress_) {
    progress_->hide();
    progress_->deleteLater();
  }
  if (cancelled) return;
  Import(std::move(load));
}

void ImportCommand::Import(SchemeFileLoad load) {
  if (load.notAFile || load.readError) {
    const QString why =
        load.notAFile ? QStringLiteral("不是普通文件") : QString::fromLocal8Bit(load.readError.message());
    Refuse(window_, QStringLiteral("无法读取文件 %1（%2）").arg(path_, why));
    return;
  }
  const ImportPlan plan = PlanImport(options_, std::move(load.contents));
  if (!plan.error.empty()) {
    Refuse(window_, FromGbk(plan.error));
    return;
  }
  TransferDialogs& dialogs = CurrentTransferDialogs();
  if (plan.candidates.empty()) {
    ShowMessage(window_, QStringLiteral("文件中没有方案。"));
    return;
  }
  const std::optional<std::vector<bool>> add = dialogs.ChooseImports(window_, plan);
  if (!add) return;
  const auto chosen = std::count(add->begin(), add->end(), true);
  if (chosen == 0) {
    ShowMessage(window_, QStringLiteral("没有勾选方案，未导入任何方案。"));
    return;
  }

  const ImportOutcome outcome = ImportSchemes(options_, settings_, plan, *add);
  if (!outcome.ok) {
    Refuse(window_, FromGbk(outcome.error));
    return;
  }
  emit schemesStored(outcome.ids);
  emit imported(outcome.addedCategories, outcome.categories);
  QString text = QStringLiteral("导入了 %1 个方案，跳过 %2 个。").arg(chosen).arg(add->size() - chosen);
  if (!outcome.addedCategories.empty()) {
    QStringList names;
    for (const std::string& name : outcome.addedCategories) names << FromGbk(name);
    text += QStringLiteral("\n新增类别：") + names.join(QStringLiteral("、"));
  }
  if (!outcome.withoutCategory.empty()) {
    QStringList names;
    for (const std::string& name : outcome.withoutCategory) names << FromGbk(name);
    text += QStringLiteral("\n文件中没有类别的方案放入了第一个类别「") + FromGbk(outcome.categories.front()) +
            QStringLiteral("」：") + names.join(QStringLiteral("、"));
  }
  text += QStringLiteral("\n新方案不默认勾选；已列入主窗口的方案树，勾选后即可监控。");
  ShowMessage(window_, text, QStringLiteral("导入成功"), MessageIcon::Information);
}

}  // namespace qw::ui
