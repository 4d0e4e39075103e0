#pragma once
// The helper's side of the protocol: jobs read from the program line by line, at most two pages rendering at
// once and the rest waiting in order, each answer written as one line when its page is done. The end of the
// input ends the helper.

#include <QObject>
#include <QSocketNotifier>
#include <deque>
#include <string>
#include <vector>

#include "render/render_protocol.h"

namespace qw::browser {

class PageRender;

// Pages rendering at once; the program never asks for more, and further jobs wait their turn.
inline constexpr int kPagesAtOnce = 2;

class RenderServer final : public QObject {
  Q_OBJECT

 public:
  // Reads jobs from input and writes answers to output, both file descriptors the server does not own. With
  // a refusal (UTF-8), no page is rendered: every job is answered with it as its error.
  RenderServer(int input, int output, std::string refusal = {}, QObject* parent = nullptr);

 private:
  void ReadInput();
  void StartWaiting();
  void Answer(PageRender* page, const std::vector<std::string>& line);
  // Writes all of text; false when the program no longer listens.
  bool WriteLine(const std::string& text);

  int input_;
  int output_;
  const std::string refusal_;
  QSocketNotifier notifier_;
  std::string pending_;
  std::deque<RenderJob> waiting_;
  int rendering_ = 0;
};

}  // namespace qw::browser
