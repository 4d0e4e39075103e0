#pragma once
// One 自动识别 run off the window's thread: the page fetched (or rendered), the schemes proposed, the feeds
// the page announces fetched and proposed for. The result comes back to the window by a queued call; the
// window never waits for the work. Cancelling tells the work to stop (the fetch, the render and the one
// budget of the proposal all heed it) and drops its result: nothing of a cancelled run ever arrives.

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "fetch/http_fetcher.h"
#include "propose/page_fetch.h"
#include "propose/propose.h"
#include "render/render_session.h"

namespace qw::ui {

// What a run reads: the editor's fields as the click found them, GBK.
struct ProposalRequest {
  std::string url;
  std::string cookie;
  std::string ua;
  std::string code;     // the encoding a rendered page that names none is read in
  bool render = false;  // 浏览器渲染
  FetchLimits limits;
  RenderSettings renderSettings;
};

struct ProposalOutcome {
  propose::FetchedProposalPage page;
  propose::Proposals proposals;
  std::map<std::string, std::string> feedCodes;  // the encoding each announced feed was read in
  bool refused = false;                          // the page asked more of the proposal than it may have
};

class ProposalJob {
 public:
  // Starts the run; done is called on receiver's thread once it ends, unless it was cancelled first or
  // receiver is gone.
  ProposalJob(ProposalRequest request, QObject* receiver, std::function<void(ProposalOutcome)> done);
  // Cancels: never waits for the work.
  ~ProposalJob();
  ProposalJob(const ProposalJob&) = delete;
  ProposalJob& operator=(const ProposalJob&) = delete;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace qw::ui
