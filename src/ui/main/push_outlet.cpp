#include "ui/main/push_outlet.h"

#include "log/status_log.h"
#include "push/push_sender.h"

namespace qw::ui {

PushOutlet::PushOutlet(const std::filesystem::path& database, StatusLog& log, QObject* parent)
    : QObject(parent), log_(log) {
  SenderOptions options;
  options.database = database;
  options.statusLine = [this](const std::string& line) {
    QMetaObject::invokeMethod(
        this, [this, line] { log_.AppendStatusLine(line); }, Qt::QueuedConnection);
  };
  options.healthChanged = [this](int channel) {
    QMetaObject::invokeMethod(
        this, [this, channel] { emit channelHealthChanged(channel); }, Qt::QueuedConnection);
  };
  sender_ = std::make_unique<PushSender>(std::move(options));
}

PushOutlet::~PushOutlet() = default;

void PushOutlet::Wake() { sender_->Wake(); }

}  // namespace qw::ui
