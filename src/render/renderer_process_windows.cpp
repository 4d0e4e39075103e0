#include "render/renderer_process.h"

#include "text/encoding.h"

namespace qw {

// Qt's web engine is built with Microsoft's compiler alone, so the build made with MinGW has neither the
// renderer helper nor the login window.
const std::string& NoBrowserReason() {
  return QW_GBK("此版本没有浏览器，浏览器渲染的方案无法获取，登录获取也无法使用（Cookie 可以手动填写）。");
}

std::unique_ptr<RendererProcess> RendererProcess::Start(const std::string&, std::string& why) {
  why = NoBrowserReason();
  return nullptr;
}

// No helper is ever started, so none of these is reached.
RendererProcess::~RendererProcess() = default;
bool RendererProcess::Send(std::string_view) { return false; }
long long RendererProcess::ReadOutput(char*, std::size_t, std::chrono::milliseconds) { return 0; }
void RendererProcess::CloseInput() {}
void RendererProcess::Kill() {}
std::string RendererProcess::Reap(std::chrono::milliseconds) { return {}; }
std::size_t RendererProcess::GroupMemory() const { return 0; }

GroupUsage ProcessGroupUsage(pid_t) { return {}; }

}  // namespace qw
