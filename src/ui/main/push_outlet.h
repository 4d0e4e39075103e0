#pragma once
// The window's side of pushing: it owns the sender, whose thread delivers the outbox, and brings the
// sender's status lines to the status box in order on the window's thread. Nothing here waits for a service.

#include <QObject>
#include <filesystem>
#include <memory>

namespace qw {
class PushSender;
class StatusLog;
}  // namespace qw

namespace qw::ui {

class PushOutlet final : public QObject {
  Q_OBJECT

 public:
  PushOutlet(const std::filesystem::path& database, StatusLog& log, QObject* parent = nullptr);
  // Ends the sender, a transfer under way included.
  ~PushOutlet() override;

  // Something new waits in the outbox; from any thread.
  void Wake();

 signals:
  // A channel's health changed.
  void channelHealthChanged(int channel);

 private:
  StatusLog& log_;
  std::unique_ptr<PushSender> sender_;
};

}  // namespace qw::ui
