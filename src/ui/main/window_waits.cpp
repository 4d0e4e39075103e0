#include "ui/main/window_waits.h"

#include <QPointer>
#include <QTimer>
#include <utility>
#include <vector>

namespace qw::ui {
namespace {

struct Deferred {
  QPointer<QObject> context;
  std::function<void()> release;
};

thread_local int depth = 0;
thread_local std::vector<Deferred> deferred;

}  // namespace

WindowWait::WindowWait() { ++depth; }

WindowWait::~WindowWait() {
  if (--depth > 0) return;
  // Not here: the code that waited is still on the stack. The event loop runs them once it has returned,
  // unless another wait has begun by then.
  for (Deferred& d : std::exchange(deferred, {})) {
    if (d.context == nullptr) continue;
    QTimer::singleShot(0, d.context, [context = d.context, release = std::move(d.release)] {
      AfterWindowWaits(context, release);
    });
  }
}

bool InWindowWait() { return depth > 0; }

void AfterWindowWaits(QObject* context, std::function<void()> release) {
  if (context == nullptr) return;
  if (depth == 0) {
    release();
    return;
  }
  deferred.push_back({context, std::move(release)});
}

}  // namespace qw::ui
