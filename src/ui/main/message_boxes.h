#pragma once
// The one way every message box of the program is shown. A test installs a handler that records what would
// have been shown, so no box ever blocks it.

#include <QString>
#include <functional>

class QWidget;

namespace qw::ui {

enum class MessageIcon { None, Information, Warning, Critical };

struct MessageRequest {
  QString text;
  QString caption;
  MessageIcon icon = MessageIcon::None;
  // A question with 是 and 否: the handler answers it by setting yes (left false, the answer is 否).
  bool question = false;
  mutable bool yes = false;
};

// The caption every box has unless it names another.
QString DefaultCaption();

// A modal box with an OK button only, modal to the whole program; its text is shown as plain text.
void ShowMessage(QWidget* parent, const QString& text, const QString& caption = DefaultCaption(),
                 MessageIcon icon = MessageIcon::None);

// A modal question with the buttons 是 and 否, 否 the default; true for 是.
bool AskQuestion(QWidget* parent, const QString& text, const QString& caption = DefaultCaption());

// What a settings write tells: "本设置将在软件下次启动时生效！" when it was saved, "保存失败，请重试！" when
// not.
void ShowSettingSaved(QWidget* parent, bool saved);

// Replaces the boxes with handler (nullptr restores them). Returns the handler it replaced.
using MessageHandler = std::function<void(const MessageRequest&)>;
MessageHandler SetMessageHandler(MessageHandler handler);

}  // namespace qw::ui
