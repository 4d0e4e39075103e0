#include "ui/notify/desktop_notifier.h"

namespace qw::ui {

// Windows has no session bus: every notification goes the way given for a desktop without the service, the
// tray icon's balloon, which Windows shows as its own notification.
NotificationBus SessionNotificationBus() { return {}; }

DesktopNotifier::DesktopNotifier(NotificationBus bus, NoServiceNotice noService, QObject* parent,
                                 int serviceTimeoutMs)
    : QObject(parent),
      bus_(std::move(bus)),
      noService_(std::move(noService)),
      serviceTimeoutMs_(serviceTimeoutMs) {}

DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::Show(const QString& caption, const QStringList& lines) {
  if (noService_) noService_(caption, lines.join(QLatin1Char('\n')));
}

// A balloon goes by itself.
void DesktopNotifier::Withdraw() {}

}  // namespace qw::ui
