#include "ui/notify/notifications_proxy.h"

namespace qw::ui {

NotificationsProxy::NotificationsProxy(const QDBusConnection& bus, QObject* parent)
    : QDBusAbstractInterface(QStringLiteral("org.freedesktop.Notifications"),
                             QStringLiteral("/org/freedesktop/Notifications"),
                             "org.freedesktop.Notifications", bus, parent) {}

}  // namespace qw::ui
