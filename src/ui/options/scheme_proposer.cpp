#include "ui/options/scheme_proposer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWidget>
#include <utility>

#include "extract/rule_test.h"
#include "propose/page_fetch.h"
#include "text/gbk_text.h"
#include "ui/main/gbk_text.h"
#include "ui/main/message_boxes.h"
#include "ui/options/rule_tester.h"

namespace qw::ui {
namespace {

// How much of the first title a drop-down entry shows.
constexpr int kShownTitle = 16;

QString CandidateCaption(int i, const propose::ProposedScheme& scheme) {
  QString title = scheme.articles.empty() ? QString() : FromGbk(scheme.articles.front().title);
  if (title.size() > kShownTitle) title = title.left(kShownTitle) + QStringLiteral("…");
  // One arg() for all: a title holding "%1" is not taken for a place of its own.
  if (scheme.feed) {
    return QStringLiteral("候选 %1：订阅源，%2 条，%3")
        .arg(QString::number(i + 1), QString::number(scheme.articles.size()), title);
  }
  return QStringLiteral("候选 %1：%2 条，%3")
      .arg(QString::number(i + 1), QString::number(scheme.articles.size()), title);
}

}  // namespace

SchemeProposer::SchemeProposer(ProposerControls controls, RuleTester& tester, FetchLimits limits,
                               RenderSettings render, QWidget* parent)
    : QObject(parent),
      controls_(std::move(controls)),
      tester_(tester),
      limits_(std::move(limits)),
      render_(std::move(render)),
      window_(parent),
      button_(new QPushButton(QStringLiteral("自动识别"), parent)),
      cancel_(new QPushButton(QStringLiteral("取消"), parent)),
      candidates_(new QComboBox(parent)) {
  button_->setObjectName(QStringLiteral("按钮_自动识别"));
  button_->setToolTip(QStringLiteral("打开监控网址，自动找出页面中的文章列表并填好采集区域、正则和数据项"));
  candidates_->setObjectName(QStringLiteral("候选框"));
  candidates_->setEnabled(false);
  candidates_->setPlaceholderText(QStringLiteral("自动识别的候选方案"));
  cancel_->setObjectName(QStringLiteral("按钮_取消识别"));
  cancel_->setToolTip(QStringLiteral("停止正在进行的自动识别"));
  ShowRunning(false);
  connect(button_, &QPushButton::clicked, this, &SchemeProposer::Run);
  connect(cancel_, &QPushButton::clicked, this, &SchemeProposer::Cancel);
  connect(candidates_, &QComboBox::activated, this, &SchemeProposer::Pick);
  // Proposals belong to the page they were made from: another address makes them stale.
  connect(controls_.url, &QLineEdit::textChanged, this, &SchemeProposer::Forget);
}

SchemeProposer::~SchemeProposer() = default;  // the run, if any, is cancelled without waiting

void SchemeProposer::ShowRunning(bool running) {
  // 取消 takes 自动识别's place while a run works.
  button_->setVisible(!running);
  button_->setEnabled(!running);
  cancel_->setVisible(running);
  cancel_->setEnabled(running);
}

void SchemeProposer::Cancel() {
  job_.reset();
  ShowRunning(false);
}

void SchemeProposer::Forget() {
  Cancel();
  candidates_->clear();
  candidates_->setEnabled(false);
  proposals_ = {};
  page_.clear();
  code_.clear();
  url_.clear();
  feedCodes_.clear();
}

void SchemeProposer::Run() {
  if (tester_.Running()) return;
  const std::string url = ToGbk(controls_.url->text().trimmed());
  if (url.empty()) {
    ShowMessage(window_->window(), QStringLiteral("请先填写监控网址！"), DefaultCaption(), MessageIcon::Critical);
    return;
  }
  if (IsBlockedSite(url)) {
    ShowMessage(window_->window(), QStringLiteral("此站不允许监控!"), DefaultCaption(), MessageIcon::Critical);
    return;
  }
  ProposalRequest request{url, ToGbk(controls_.cookie->text()), ToGbk(controls_.ua->text()),
                          // A page built by scripts is proposed for as the browser leaves it, in the
                          // encoding the scheme reads it in.
                          controls_.gbk->isChecked() ? "1" : "0", controls_.render->isChecked(), limits_,
                          render_};
  // Whatever this run finds, the proposals of an earlier one no longer stand.
  Forget();
  const bool render = request.render;
  job_ = std::make_unique<ProposalJob>(
      std::move(request), this,
      [this, url, render](ProposalOutcome outcome) { Finish(std::move(outcome), url, render); });
  ShowRunning(true);
}

void SchemeProposer::Finish(ProposalOutcome outcome, const std::string& url, bool render) {
  job_.reset();
  ShowRunning(false);
  propose::FetchedProposalPage& page = outcome.page;
  propose::Proposals& proposals = outcome.proposals;
  const bool refused = outcome.refused;
  if (!refused && page.text.empty()) {
    // The page did not come: its reason, and no hits of an earlier page left standing.
    tester_.ClearHits();
    RuleTestResult nothing;
    nothing.failure = !page.failure.empty()
                          ? page.failure
                          : ToGbk(QStringLiteral("自动识别失败：网页获取失败")) +
                                (page.error.empty() ? std::string()
                                                    : ToGbk(QStringLiteral("（")) + page.error +
                                                          ToGbk(QStringLiteral("）")));
    tester_.ShowResult(nothing);
    return;
  }
  if (refused) proposals.outcome = propose::Proposals::kTooLarge;
  switch (proposals.outcome) {
    case propose::Proposals::kFound:
      break;
    case propose::Proposals::kTooDeep:
      ShowMessage(window_->window(),
                  QStringLiteral("页面的标签嵌套过深，无法自动识别。请手动填写采集区域和正则匹配。"));
      return;
    case propose::Proposals::kTooLarge:
      ShowMessage(window_->window(),
                  QStringLiteral("页面过于复杂，自动识别已放弃。请手动填写采集区域和正则匹配。"));
      return;
    default:
      if (proposals.builtByScripts && !render) {
        // The list is likely made by the page's scripts: the browser may show it.
        if (AskQuestion(
                window_->window(),
                QStringLiteral(
                    "页面中没有找到重复出现的文章链接：网页源码中几乎只有脚本，文章列表可能由脚本生成，"
                    "勾选“浏览器渲染”后可能找到。\n是否勾选“浏览器渲染”并再次自动识别？"))) {
          controls_.render->setChecked(true);
          Run();
        }
        return;
      }
      ShowMessage(window_->window(), QStringLiteral("页面中没有找到重复出现的文章链接，无法自动识别。"
                                                    "请确认监控网址是文章列表页，或手动填写采集区域和正则匹配。"));
      return;
  }
  page_ = std::move(page.text);
  code_ = std::move(page.code);
  url_ = url;
  feedCodes_ = std::move(outcome.feedCodes);
  proposals_ = std::move(proposals);
  candidates_->clear();
  for (std::size_t i = 0; i < proposals_.candidates.size(); ++i) {
    candidates_->addItem(CandidateCaption(static_cast<int>(i), proposals_.candidates[i]));
  }
  candidates_->setEnabled(true);
  candidates_->setCurrentIndex(0);
  Pick(0);
  const propose::ProposedScheme& best = proposals_.candidates.front();
  ShowMessage(window_->window(),
              QStringLiteral("自动识别成功：取到　%1条文章！\n已填入候选 1（共 %2 个候选，可在下拉框中换用）。"
                             "请检查测试列表，填好方案名称后保存。")
                      .arg(best.articles.size())
                      .arg(proposals_.candidates.size()) +
                  (page.note.empty() ? QString() : QStringLiteral("\n") + FromGbk(page.note)));
}

void SchemeProposer::Pick(int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= proposals_.candidates.size()) return;
  const propose::ProposedScheme& scheme = proposals_.candidates[static_cast<std::size_t>(i)];
  Fill(scheme);
  // A feed the page announced is read from its own address: the scheme watches it there.
  {
    const QSignalBlocker keep(controls_.url);
    controls_.url->setText(FromGbk(scheme.address.empty() ? url_ : scheme.address));
  }
  if (!scheme.address.empty()) {
    const auto code = feedCodes_.find(scheme.address);
    if (code != feedCodes_.end()) controls_.gbk->setChecked(code->second == "1");
  }
  // The hits as the rule tester finds them on the same page, with the fields just filled.
  RuleTestResult result;
  result.region = CutRegion(scheme.address.empty() ? page_ : scheme.page, scheme.before, scheme.after);
  if (!result.region.empty()) result.hits = MatchAll(scheme.regular, result.region);
  result.groupCount = GroupCount(scheme.regular);
  tester_.ShowResult(result, false);
}

void SchemeProposer::Fill(const propose::ProposedScheme& scheme) {
  controls_.gbk->setChecked(code_ == "1");
  controls_.before->setText(FromGbk(scheme.before));
  controls_.after->setText(FromGbk(scheme.after));
  controls_.expression->setEditText(FromGbk(scheme.regular));
  controls_.setMode(scheme.type);
  controls_.titleIndex->setText(FromGbk(scheme.tindex));
  controls_.idIndex->setText(scheme.uindex.empty() ? QStringLiteral("0") : FromGbk(scheme.uindex));
  controls_.spareIndex->setText(FromGbk(scheme.oindex));
  controls_.urlTemplate->setText(FromGbk(scheme.buquan));
}

}  // namespace qw::ui
