#include "ui/options/push_tab.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <chrono>

#include "push/push_kinds.h"
#include "push/push_outbox.h"
#include "storage/database.h"
#include "text/encoding.h"
#include "ui/main/gbk_text.h"
#include "ui/main/message_boxes.h"
#include "ui/options/push_channel_dialog.h"

namespace qw::ui {
namespace {

// What 测试推送 sends: one article that says what it is.
PushMessage SampleMessage() {
  PushMessage message;
  message.Add({"Quillwatch", "这是一条测试推送，收到即表示设置无误", "", ""});
  return message;
}

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

PushTab::PushTab(Connection& connection, PushLimits limits, QWidget* parent)
    : QWidget(parent),
      connection_(connection),
      limits_(std::move(limits)),
      list_(new QTableWidget(0, 8, this)),
      add_(new QPushButton(QStringLiteral("添加"), this)),
      edit_(new QPushButton(QStringLiteral("修改"), this)),
      delete_(new QPushButton(QStringLiteral("删除"), this)),
      toggle_(new QPushButton(QStringLiteral("启用/停用"), this)),
      test_(new QPushButton(QStringLiteral("测试推送"), this)) {
  list_->setObjectName(QStringLiteral("推送渠道列表"));
  list_->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("类型"), QStringLiteral("启用"),
                                    QStringLiteral("只推关注词"), QStringLiteral("最近送达"),
                                    QStringLiteral("最近错误"), QStringLiteral("连续失败"),
                                    QStringLiteral("待发送")});
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  list_->horizontalHeader()->setStretchLastSection(true);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {add_, edit_, delete_, toggle_, test_}) buttons->addWidget(button);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addLayout(buttons);

  runDialog = [](PushChannelDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
  connect(add_, &QPushButton::clicked, this, [this] { Edit(0); });
  connect(edit_, &QPushButton::clicked, this, [this] { Edit(SelectedChannel()); });
  connect(list_, &QTableWidget::cellDoubleClicked, this, [this] { Edit(SelectedChannel()); });
  connect(delete_, &QPushButton::clicked, this, [this] { Delete(); });
  connect(toggle_, &QPushButton::clicked, this, [this] { Toggle(); });
  connect(test_, &QPushButton::clicked, this, [this] { Test(); });
}

PushTab::~PushTab() = default;

void PushTab::Load() {
  const int selected = SelectedChannel();
  list_->setRowCount(0);
  for (const PushChannel& channel : ReadPushChannels(connection_)) {
    const ChannelHealth health = ReadChannelHealth(connection_, channel.id);
    const PushKind* kind = FindPushKind(channel.kind);
    const int row = list_->rowCount();
    list_->insertRow(row);
    const QStringList cells{FromGbk(channel.name),
                            kind ? FromGbk(kind->caption) : QString::fromStdString(channel.kind),
                            channel.enabled ? QStringLiteral("是") : QStringLiteral("否"),
                            channel.watchedOnly ? QStringLiteral("是") : QStringLiteral("否"),
                            FromGbk(health.lastDelivery),
                            FromGbk(health.lastError),
                            QString::number(health.failures),
                            QString::number(health.waiting)};
    for (int column = 0; column < cells.size(); ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      item->setData(Qt::UserRole, channel.id);
      list_->setItem(row, column, item);
    }
  }
  Select(selected);
}

int PushTab::SelectedChannel() const {
  const QList<QTableWidgetItem*> items = list_->selectedItems();
  return items.isEmpty() ? 0 : items.front()->data(Qt::UserRole).toInt();
}

void PushTab::Select(int channelId) {
  for (int row = 0; row < list_->rowCount(); ++row) {
    if (list_->item(row, kName)->data(Qt::UserRole).toInt() == channelId) list_->selectRow(row);
  }
}

void PushTab::Edit(int channelId) {
  PushChannel channel;
  if (channelId > 0) {
    const std::optional<PushChannel> stored = ReadPushChannel(connection_, channelId);
    if (!stored) return;
    channel = *stored;
  } else {
    channel.kind = PushKinds().front().kind;
  }
  PushChannelDialog dialog(channel, this);
  if (!runDialog(dialog)) return;
  PushChannel edited = dialog.Channel();
  std::string error;
  if (!SavePushChannel(connection_, edited, error)) {
    ShowMessage(this, QStringLiteral("推送渠道保存失败：") + FromGbk(error));
    return;
  }
  Load();
  Select(edited.id);
  emit channelsChanged();
}

void PushTab::Delete() {
  const int channelId = SelectedChannel();
  if (channelId == 0) return;
  std::string error;
  if (!DeletePushChannel(connection_, channelId, error)) {
    ShowMessage(this, QStringLiteral("推送渠道删除失败：") + FromGbk(error));
    return;
  }
  Load();
  emit channelsChanged();
}

void PushTab::Toggle() {
  std::optional<PushChannel> channel = ReadPushChannel(connection_, SelectedChannel());
  if (!channel) return;
  channel->enabled = !channel->enabled;
  std::string error;
  if (!SavePushChannel(connection_, *channel, error)) {
    ShowMessage(this, QStringLiteral("推送渠道保存失败：") + FromGbk(error));
    return;
  }
  Load();
  emit channelsChanged();
}

void PushTab::Test() {
  const std::optional<PushChannel> channel = ReadPushChannel(connection_, SelectedChannel());
  if (!channel) {
    ShowMessage(this, QStringLiteral("请先选择一个推送渠道！"));
    return;
  }
  test_->setEnabled(false);
  tester_ = std::jthread([this, channel = *channel, limits = limits_](std::stop_token stop) {
    std::string error;
    const std::optional<PushRequest> request = BuildPushRequest(channel, SampleMessage(), NowMs(), error);
    bool delivered = false;
    std::string said = error;
    const std::vector<std::string> secrets = ChannelSecrets(channel);
    if (request) {
      const PushAnswer answer = Send(*request, limits, stop);
      if (stop.stop_requested()) return;
      delivered = JudgeAnswer(channel.kind, answer) == PushVerdict::kDelivered;
      said = AnswerSummary(answer, secrets);
    } else {
      said = HideSecrets(said, secrets);
    }
    QMetaObject::invokeMethod(
        this,
        [this, delivered, said] {
          ShowMessage(this,
                      (delivered ? QStringLiteral("测试推送成功：") : QStringLiteral("测试推送失败：")) +
                          FromGbk(said));
          test_->setEnabled(true);
          emit testAnswered();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace qw::ui
