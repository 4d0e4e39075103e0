#pragma once
// 自动识别 of the scheme editor: fetches the page being set up as the rule tester does (through the browser
// when 浏览器渲染 is ticked), proposes schemes for it, fills the editor with the best and shows its hits as a
// successful test does (unlocking the data items and saving); the other proposals wait in a drop-down, and
// picking one fills the editor with it. A page where no list repeats leaves every field as it was.
//
// The run works off the window's thread, which stays responsive meanwhile: 取消 ends it at once, as do
// another address, a scheme loaded or the editor closed, and nothing of a cancelled run arrives later.

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "fetch/http_fetcher.h"
#include "propose/propose.h"
#include "render/render_session.h"
#include "ui/options/proposal_job.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qw::ui {

class RuleTester;

// The editor's fields a proposal fills, and the ones its fetch reads.
struct ProposerControls {
  QLineEdit* url;
  QCheckBox* gbk;
  QCheckBox* render;  // 浏览器渲染
  QLineEdit* cookie;
  QLineEdit* ua;
  QLineEdit* before;
  QLineEdit* after;
  QComboBox* expression;
  QLineEdit* titleIndex;
  QLineEdit* idIndex;
  QLineEdit* spareIndex;
  QLineEdit* urlTemplate;
  std::function<void(int)> setMode;
};

class SchemeProposer final : public QObject {
  Q_OBJECT

 public:
  SchemeProposer(ProposerControls controls, RuleTester& tester, FetchLimits limits, RenderSettings render,
                 QWidget* parent);
  ~SchemeProposer() override;

  // 自动识别, 取消 and the drop-down of proposals, for the editor to lay out.
  QPushButton* Button() const { return button_; }
  QPushButton* CancelButton() const { return cancel_; }
  QComboBox* Candidates() const { return candidates_; }

  // The click on 自动识别: starts a run, whose result fills the editor once it comes.
  void Run();
  // The click on 取消: the run ends, its result never shown.
  void Cancel();
  // Fills the editor with proposal i and shows its hits.
  void Pick(int i);
  // Drops the proposals and empties the drop-down, cancelling a run: a failed run, another address, a scheme
  // loaded or the editor reset leave none that could be picked.
  void Forget();

 private:
  void ShowRunning(bool running);
  // The run's result, on the window's thread.
  void Finish(ProposalOutcome outcome, const std::string& url, bool render);
  void Fill(const propose::ProposedScheme& scheme);

  ProposerControls controls_;
  RuleTester& tester_;
  FetchLimits limits_;
  RenderSettings render_;
  QWidget* window_;
  QPushButton* button_;
  QPushButton* cancel_;
  QComboBox* candidates_;
  std::unique_ptr<ProposalJob> job_;  // the run under way
  std::string page_;                  // the page the proposals were made from, GBK
  std::string code_;
  std::string url_;  // its address as typed, GBK: picking a page's list after a feed's puts it back
  std::map<std::string, std::string> feedCodes_;  // the encoding each announced feed was read in
  propose::Proposals proposals_;
};

}  // namespace qw::ui
