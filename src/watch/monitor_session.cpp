#include "watch/monitor_session.h"

#include "log/status_log.h"
#include "storage/storage.h"
#include "text/encoding.h"

namespace qw {

MonitorContext MonitorSession::Context(StatusLog& log, std::atomic<bool>& flag, PendingNews& news,
                                       const MonitorSettings& settings, const MonitorFrontEnd& frontEnd) {
  MonitorContext context{storage_.schemes, storage_.mainConnection, storage_.busy, log, flag, locks_,
                         completed_};
  context.notifyNewContent = frontEnd.notifyNewContent;
  context.fetchLimits = settings.fetchLimits;
  context.render = settings.render;
  context.pauseAfterStore = settings.pauseAfterStore;
  context.timestamp = settings.timestamp;
  context.health = &health_;
  context.pauses = &pauses_;
  context.pushGate = &pushGate_;
  context.news = &news;
  context.healthChanged = frontEnd.healthChanged;
  context.everyoneKeywords = frontEnd.everyoneKeywords;
  context.roundEnded = frontEnd.roundEnded;
  return context;
}

std::string NewContentLine(const std::string& time) {
  return QW_GBK("\r\n发现有新内容，已发出提醒通知！----") + time;
}

void TellNewContent(StatusLog& log, PendingNews& news, const std::string& time,
                    const std::function<void(const NewsNotice&)>& deliver) {
  const NewsNotice notice = news.Take();
  if (deliver) deliver(notice);
  log.AppendStatusLine(NewContentLine(time));
}

}  // namespace qw
