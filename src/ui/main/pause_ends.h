#pragma once
// A site's pause shows on its schemes only while it lasts. A scheme skipped for it is usually checked again
// once it ends, which replaces what it shows; one that is not (monitoring stopped, a one-off pass) would
// show the pause for good. This wakes the window when the next pause ends.

#include <QObject>
#include <QTimer>
#include <ctime>

namespace qw {
class HealthBook;
}

namespace qw::ui {

class PauseEnds final : public QObject {
  Q_OBJECT

 public:
  PauseEnds(const HealthBook& health, QObject* parent);

  // After scheme id's health changed: its pause, if it has one, ends in time.
  void Watch(int id);

 signals:
  // A pause has ended: what shows the schemes' health shows it anew.
  void ended();

 private:
  void WakeAt(std::time_t end);
  void Woken();

  const HealthBook& health_;
  QTimer timer_;
  // The end the timer wakes for; 0 while it is not running.
  std::time_t next_ = 0;
};

}  // namespace qw::ui
