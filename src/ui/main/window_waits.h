#pragma once
// Waits on the window thread (a statement waiting for the database, a modal box or window) run other
// handlers inside them, and the code that waits goes on after the wait. One rule keeps that safe: nothing a
// handler releases while the program runs is deleted while such a wait is on the stack. Every wait on the
// window thread holds a WindowWait; whatever a handler would delete goes through AfterWindowWaits.

#include <QObject>
#include <functional>

namespace qw::ui {

// Marks a wait on the window thread for its lifetime.
class WindowWait {
 public:
  WindowWait();
  ~WindowWait();
  WindowWait(const WindowWait&) = delete;
  WindowWait& operator=(const WindowWait&) = delete;
};

// Whether a wait of the calling thread is on the stack.
bool InWindowWait();

// Runs release at once when no wait is on the stack; otherwise from the event loop once the last wait has
// ended. Nothing runs once context is gone, so release may use what context owns.
void AfterWindowWaits(QObject* context, std::function<void()> release);

}  // namespace qw::ui
