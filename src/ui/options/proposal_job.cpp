#include "ui/options/proposal_job.h"

#include <QThreadPool>
#include <mutex>
#include <stop_token>
#include <utility>

namespace qw::ui {
namespace {

ProposalOutcome Work(const ProposalRequest& request, const std::stop_token& stop) {
  ProposalOutcome out;
  // A page is hostile input: nothing it asks of the proposal may end the program from this thread.
  try {
    out.page = request.render ? propose::RenderProposalPage(request.url, request.cookie, request.ua,
                                                            request.code, request.renderSettings, stop)
                              : propose::FetchProposalPage(request.url, request.cookie, request.ua,
                                                           request.limits, stop);
    if (stop.stop_requested()) return out;
    // Relative links point from where the page was read, after its redirects.
    out.proposals = propose::ProposeSchemes(out.page.text,
                                            out.page.address.empty() ? request.url : out.page.address, stop);
    // The feeds the page announces on its own site, fetched as the pass would fetch them.
    propose::OfferAnnouncedFeeds(
        out.proposals,
        [&](const std::string& feed) {
          if (stop.stop_requested()) return std::string();
          propose::FetchedProposalPage fetched =
              propose::FetchProposalPage(feed, request.cookie, request.ua, request.limits, stop);
          out.feedCodes[feed] = fetched.code;
          return std::move(fetched.text);
        },
        stop);
  } catch (...) {
    out.refused = true;
  }
  return out;
}

}  // namespace

// What the run and the window share: the window's side goes with the job, the run's with its last step.
struct ProposalJob::Shared {
  std::mutex mutex;
  QObject* receiver = nullptr;  // null once cancelled
  std::stop_source stop;
  std::function<void(ProposalOutcome)> done;
};

ProposalJob::ProposalJob(ProposalRequest request, QObject* receiver,
                         std::function<void(ProposalOutcome)> done)
    : shared_(std::make_shared<Shared>()) {
  shared_->receiver = receiver;
  shared_->done = std::move(done);
  // The application waits for the pool's runs as it ends, each of them told to stop by then.
  QThreadPool::globalInstance()->start([shared = shared_, request = std::move(request)] {
    ProposalOutcome out = Work(request, shared->stop.get_token());
    const std::lock_guard lock(shared->mutex);
    if (shared->receiver == nullptr) return;
    // Posted while the receiver cannot go: its end waits for the lock, and drops the posted call with it.
    QMetaObject::invokeMethod(
        shared->receiver,
        [shared, out = std::move(out)]() mutable {
          // Cancelled after it was posted: the result is stale.
          if (shared->stop.stop_requested()) return;
          shared->done(std::move(out));
        },
        Qt::QueuedConnection);
  });
}

ProposalJob::~ProposalJob() {
  const std::lock_guard lock(shared_->mutex);
  shared_->receiver = nullptr;
  shared_->stop.request_stop();
}

}  // namespace qw::ui
