#include "health/scheme_health.h"

#include "extract/collect_scheme.h"
#include "text/encoding.h"

namespace qw {

CheckResult ResultOf(const SchemeOutcome& outcome) {
  CheckResult result;
  result.stored = static_cast<int>(outcome.stored.size());
  result.failed = PassFailed(outcome);
  const long status = outcome.fetch.status;
  if (!outcome.fetch.error.empty()) {
    result.outcome = outcome.fetch.error;
  } else if (status != 0 && (status < 200 || status > 299)) {
    result.outcome = "HTTP " + std::to_string(status);
  } else if (outcome.regionEmpty) {
    result.outcome = QW_GBK("采集区域为空");
  } else if (outcome.unstored > 0) {
    result.outcome =
        StoreFailedOutcome() + std::to_string(outcome.unstored) + QW_GBK("篇：") + outcome.storeError;
  } else if (outcome.hits == 0 && !outcome.nothingNew) {
    result.outcome = QW_GBK("匹配结果为0");
  } else if (outcome.nothingNew) {
    result.outcome = QW_GBK("无新文章");
  } else {
    result.outcome = QW_GBK("匹配") + std::to_string(outcome.hits) + QW_GBK("条，新增") +
                     std::to_string(result.stored) + QW_GBK("篇");
  }
  // A failure whose page asks for a login: the scheme's cookie no longer opens the page.
  if (result.failed && outcome.fetch.error.empty() && outcome.unstored == 0 && outcome.loginPage)
    result.outcome = LoginExpiredOutcome();
  // The browser gave what it had at the deadline: the outcome says so, as a page still loading may lack
  // articles.
  if (outcome.renderDeadlineHit) result.outcome += QW_GBK("（浏览器渲染到期限）");
  return result;
}

std::string LoginExpiredOutcome() { return QW_GBK("可能需要重新登录"); }

std::string StoreFailedOutcome() { return QW_GBK("文章未能保存"); }

bool StoreFailed(const SchemeHealth& health) { return health.outcome.starts_with(StoreFailedOutcome()); }

bool LoginExpired(const SchemeHealth& health) { return health.outcome.starts_with(LoginExpiredOutcome()); }

std::string HealthSummary(const SchemeHealth& health, std::time_t now) {
  const bool paused = PauseLasts(health, now);
  if (health.lastCheck.empty() && !paused) return QW_GBK("尚未检查");
  std::string text;
  if (!health.lastCheck.empty()) {
    text = QW_GBK("上次检查：") + health.lastCheck + "\n" + QW_GBK("结果：") + health.outcome;
    if (health.failures > 0) {
      text += "\n" + QW_GBK("连续失败：") + std::to_string(health.failures) + QW_GBK(" 次");
    }
    text += "\n" + QW_GBK("上次有新文章：") + (health.lastNew.empty() ? QW_GBK("无") : health.lastNew);
  }
  if (paused) {
    if (!text.empty()) text += "\n";
    text += QW_GBK("站点要求暂停访问，") + health.pausedUntil + QW_GBK(" 前跳过");
  }
  return text;
}

}  // namespace qw
