#pragma once
// The window the user logs in to a scheme's site in: the scheme's address opened in a private profile with
// the scheme's browser identification, a line saying what will be taken and for which host, and 完成. 完成,
// or closing the window, hands back the cookies a fetch of the scheme's address would send, as the fetch
// sends them; nothing of the browsing stays on disk.

#include <QUrl>
#include <QWidget>
#include <string>

#include "render/render_protocol.h"

class QLineEdit;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace qw::browser {
class CookieMirror;
}

namespace qw::login {

class LoginWindow final : public QWidget {
  Q_OBJECT

 public:
  // testScript: when not empty, run in the page whenever a load finishes; a true result stands for 完成. The
  // tests drive the window with it (browser/test_seams.h).
  LoginWindow(RenderJob job, QString testScript, QWidget* parent = nullptr);
  ~LoginWindow() override;

 signals:
  // Once, at 完成 or when the window closes: the cookies of the scheme's address in answer.cookies; or, with
  // answer.error, when the page's renderer turns out to run outside the engine's sandbox.
  void finished(const qw::RenderAnswer& answer);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void LoadFinished(bool ok);
  void Finish();

  RenderJob job_;
  QUrl url_;
  QString testScript_;
  QWebEngineProfile* profile_ = nullptr;
  browser::CookieMirror* cookies_ = nullptr;
  QWebEnginePage* page_ = nullptr;
  QWebEngineView* view_ = nullptr;
  QLineEdit* address_ = nullptr;
  bool done_ = false;
};

}  // namespace qw::login
