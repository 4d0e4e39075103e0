#include <windows.h>
// After windows.h:
#include <mmsystem.h>

#include <QByteArray>
#include <QFile>
#include <memory>

#include "ui/main/alert.h"

namespace qw::ui {

// The system's own sound call on the same WAV, held in memory for the program's lifetime: Qt Multimedia is
// not part of the Windows build.
ChimePlayer SystemChime(QObject*) {
  auto wav = std::make_shared<QByteArray>();
  QFile file(QStringLiteral(":/assets/chime.wav"));
  if (file.open(QIODevice::ReadOnly)) *wav = file.readAll();
  return [wav] {
    if (wav->isEmpty()) return;
    // Asynchronous: a new chime cuts the one still sounding; no sound device, no sound.
    PlaySoundW(reinterpret_cast<LPCWSTR>(wav->constData()), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
  };
}

}  // namespace qw::ui
