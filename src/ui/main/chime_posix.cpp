#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>

#include "ui/main/alert.h"

namespace qw::ui {

ChimePlayer SystemChime(QObject* owner) {
  // Loaded once, ahead of the first alert, and only where there is something to play it on.
  QSoundEffect* effect = nullptr;
  if (!QMediaDevices::audioOutputs().isEmpty()) {
    effect = new QSoundEffect(owner);
    effect->setSource(QUrl(QStringLiteral("qrc:/assets/chime.wav")));
  }
  return [effect] {
    if (effect == nullptr) return;
    // A new chime cuts the one still sounding.
    effect->stop();
    effect->play();
  };
}

}  // namespace qw::ui
