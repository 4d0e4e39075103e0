#include "ui/main/pause_ends.h"

#include <algorithm>
#include <chrono>

#include "health/health_book.h"

namespace qw::ui {
namespace {

// Past the second the pause ends in, as the health counts it.
constexpr std::chrono::milliseconds kAfterTheEnd{50};

}  // namespace

PauseEnds::PauseEnds(const HealthBook& health, QObject* parent) : QObject(parent), health_(health) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &PauseEnds::Woken);
}

void PauseEnds::Watch(int id) {
  const SchemeHealth scheme = health_.Of(id);
  if (PauseLasts(scheme, std::time(nullptr)) && (next_ == 0 || scheme.pauseEnds < next_)) {
    WakeAt(scheme.pauseEnds);
  }
}

void PauseEnds::WakeAt(std::time_t end) {
  using namespace std::chrono;
  next_ = end;
  const auto wait = ceil<milliseconds>(system_clock::from_time_t(end) - system_clock::now()) + kAfterTheEnd;
  timer_.start(static_cast<int>(std::max(wait, milliseconds(0)).count()));
}

void PauseEnds::Woken() {
  next_ = 0;
  emit ended();
  // The next pause still lasting, if any.
  const std::time_t now = std::time(nullptr);
  std::time_t next = 0;
  for (const auto& [id, scheme] : health_.All()) {
    if (PauseLasts(scheme, now) && (next == 0 || scheme.pauseEnds < next)) next = scheme.pauseEnds;
  }
  if (next != 0) WakeAt(next);
}

}  // namespace qw::ui
