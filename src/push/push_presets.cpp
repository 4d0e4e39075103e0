/*
 * Looks up the preset address for a service kind and field key by scanning a fixed table, and
 * returns an empty string when no pair matches.
 */
#include "push/push_presets.h"

namespace qw {

namespace {

// One preset: the service kind, the field key it fills, and the address placed there.
struct PresetEntry {
  const char* kind;
  const char* key;
  const char* address;
};

// Every service address the program knows, each the public endpoint its service documents.
constexpr PresetEntry kPresets[] = {
    {"serverchan", "server", "https://sctapi.ftqq.com"},
    {"pushplus", "url", "https://www.pushplus.plus/send"},
    {"dingtalk", "url", "https://oapi.dingtalk.com/robot/send?access_token="},
    {"feishu", "url", "https://open.feishu.cn/open-apis/bot/v2/hook/"},
    {"wecom", "url", "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key="},
    {"bark", "server", "https://api.day.app"},
    {"ntfy", "server", "https://ntfy.sh"},
    {"telegram", "server", "https://api.telegram.org"},
};

}  // namespace

std::string PresetAddress(const std::string& kind, const std::string& key) {
  for (const PresetEntry& entry : kPresets) {
    // Compares string contents, and the first entry matching both kind and key wins; for example,
    // ("bark", "server") matches, while ("bark", "url") matches nothing.
    if (kind == entry.kind && key == entry.key) return entry.address;
  }
  return {};
}

}  // namespace qw
