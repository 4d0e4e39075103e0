#pragma once
// 登录获取: the login window of a scheme, run as a helper of its own (quillwatch-login). The helper is
// started and ended as the page renderer is; a thread of the capture waits for its one answer and hands it to
// the window's thread through a queued call, so the window never waits on it.

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <thread>

namespace qw {
class RendererProcess;
}

namespace qw::ui {

class LoginCapture final : public QObject {
  Q_OBJECT

 public:
  // helperPath: empty for quillwatch-login beside the program.
  explicit LoginCapture(std::string helperPath, QObject* parent = nullptr);
  // Closes a window still open; its cookies are not taken.
  ~LoginCapture() override;

  // Opens the login window on url (UTF-8) with the browser identification ua and the page encoding; a
  // window already open is closed first. False, with why, when the helper cannot start.
  bool Open(const std::string& url, const std::string& ua, const std::string& encoding, QString& why);

 signals:
  // The window was closed with 完成 or by the user: the cookies a fetch of the address sends, as "a=1; b=2".
  void captured(const QString& cookie);
  // The window ended without an answer.
  void failed(const QString& why);

 private:
  void Close();
  void Answered(const std::string& line, std::uint64_t run);

  std::string helperPath_;
  std::shared_ptr<RendererProcess> process_;
  std::thread reader_;
  // Tells answers of a window closed meanwhile from the open one's.
  std::uint64_t run_ = 0;
};

}  // namespace qw::ui
