#pragma once
// The tab 推送: the push channels with their health (last delivery, last error, failures in a row, messages
// waiting), and the commands to add, change, delete, switch on and off and 测试推送 (a sample sent now, the
// service's answer shown). The sample goes out on a thread of its own; the tab never waits for a service.

#include <QWidget>
#include <functional>
#include <stop_token>
#include <thread>

#include "push/push_channel.h"
#include "push/push_transport.h"

class QPushButton;
class QTableWidget;

namespace qw {
class Connection;
}

namespace qw::ui {

class PushChannelDialog;

class PushTab final : public QWidget {
  Q_OBJECT

 public:
  enum Column { kName, kKind, kEnabled, kWatchedOnly, kLastDelivery, kLastError, kFailures, kWaiting };

  PushTab(Connection& connection, PushLimits limits, QWidget* parent = nullptr);
  // Ends a 测试推送 under way.
  ~PushTab() override;

  // Fills the list from the database.
  void Load();

  QTableWidget& List() const { return *list_; }
  QPushButton& AddButton() const { return *add_; }
  QPushButton& DeleteButton() const { return *delete_; }
  QPushButton& ToggleButton() const { return *toggle_; }
  QPushButton& TestButton() const { return *test_; }
  // The channel of the selected row; 0 for none.
  int SelectedChannel() const;
  void Select(int channelId);

  // Add and edit open the dialog through this; tests replace it to fill the dialog and accept.
  std::function<bool(PushChannelDialog&)> runDialog;

 signals:
  // A channel was added, changed or deleted.
  void channelsChanged();
  // The answer to a 测试推送 has been shown.
  void testAnswered();

 private:
  void Edit(int channelId);
  void Delete();
  void Toggle();
  void Test();

  Connection& connection_;
  PushLimits limits_;
  QTableWidget* list_;
  QPushButton* add_;
  QPushButton* edit_;
  QPushButton* delete_;
  QPushButton* toggle_;
  QPushButton* test_;
  std::jthread tester_;
};

}  // namespace qw::ui
