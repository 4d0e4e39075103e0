#include "ui/options/login_capture.h"

#include <QMetaObject>
#include <QPointer>
#include <chrono>

#include "render/render_protocol.h"
#include "render/render_session.h"
#include "render/renderer_process.h"
#include "system/files.h"
#include "ui/main/gbk_text.h"

namespace qw::ui {
namespace {

constexpr const char* kHelperName = "quillwatch-login";
// An answer holds a cookie text: far less than this.
constexpr std::size_t kLongestAnswer = 1u << 20;

// The helper's one answer line, or what it wrote before it ended.
std::string ReadAnswer(RendererProcess& process) {
  std::string line;
  char bytes[4096];
  while (line.find('\n') == std::string::npos && line.size() <= kLongestAnswer) {
    const long long n = process.ReadOutput(bytes, sizeof bytes, std::chrono::milliseconds(-1));
    if (n < 0) continue;
    if (n == 0) break;
    line.append(bytes, static_cast<std::size_t>(n));
  }
  return line.substr(0, line.find('\n'));
}

}  // namespace

LoginCapture::LoginCapture(std::string helperPath, QObject* parent)
    : QObject(parent), helperPath_(std::move(helperPath)) {}

LoginCapture::~LoginCapture() { Close(); }

void LoginCapture::Close() {
  if (process_) process_->Kill();
  if (reader_.joinable()) reader_.join();
  process_.reset();
}

bool LoginCapture::Open(const std::string& url, const std::string& ua, const std::string& encoding,
                        QString& why) {
  Close();
  if (!NoBrowserReason().empty()) {
    why = FromGbk(NoBrowserReason());
    return false;
  }
  const std::string path = helperPath_.empty() ? HelperBesideProgram(kHelperName) : helperPath_;
  if (path.empty() || !MayRun(PathFromUtf8(path))) {
    why = QStringLiteral("找不到登录窗口程序 %1").arg(QString::fromStdString(path));
    return false;
  }
  std::string reason;
  process_ = RendererProcess::Start(path, reason);
  RenderJob job;
  job.id = ++run_;
  job.url = url;
  job.ua = ua;
  job.encoding = encoding;
  if (!process_ || !process_->Send(EncodeRenderJob(job) + "\n")) {
    why = QStringLiteral("登录窗口无法启动：") + FromGbk(reason);
    Close();
    return false;
  }
  reader_ = std::thread([this, process = process_, run = run_] {
    std::string line = ReadAnswer(*process);
    process->Reap(std::chrono::milliseconds(2000));
    QMetaObject::invokeMethod(
        this, [this, line = std::move(line), run] { Answered(line, run); }, Qt::QueuedConnection);
  });
  return true;
}

void LoginCapture::Answered(const std::string& line, std::uint64_t run) {
  if (run != run_ || !process_) return;
  if (reader_.joinable()) reader_.join();
  process_.reset();
  const std::optional<RenderAnswer> answer = DecodeRenderAnswer(line);
  if (!answer || !answer->error.empty()) {
    emit failed(answer ? QString::fromStdString(answer->error) : QStringLiteral("登录窗口没有交回 Cookie"));
    return;
  }
  emit captured(QString::fromStdString(answer->cookies));
}

}  // namespace qw::ui
