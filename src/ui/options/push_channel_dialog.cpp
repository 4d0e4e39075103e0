#include "ui/options/push_channel_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/main/gbk_text.h"

namespace qw::ui {

PushChannelDialog::PushChannelDialog(const PushChannel& channel, QWidget* parent)
    : QDialog(parent),
      channel_(channel),
      kind_(new QComboBox(this)),
      name_(new QLineEdit(FromGbk(channel.name), this)),
      fieldsLayout_(new QFormLayout),
      host_(new QLabel(this)),
      enabled_(new QCheckBox(QStringLiteral("启用"), this)),
      watchedOnly_(new QCheckBox(QStringLiteral("只推送关注词匹配的文章"), this)) {
  setWindowTitle(channel.id > 0 ? QStringLiteral("修改推送渠道") : QStringLiteral("添加推送渠道"));
  for (const PushKind& kind : PushKinds()) {
    kind_->addItem(FromGbk(kind.caption), QString::fromStdString(kind.kind));
  }
  kind_->setCurrentIndex(std::max(0, kind_->findData(QString::fromStdString(channel.kind))));
  enabled_->setChecked(channel.enabled);
  watchedOnly_->setChecked(channel.watchedOnly);

  auto* top = new QFormLayout;
  top->addRow(QStringLiteral("类型："), kind_);
  top->addRow(QStringLiteral("名称："), name_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(fieldsLayout_);
  layout->addWidget(host_);
  layout->addWidget(enabled_);
  layout->addWidget(watchedOnly_);
  layout->addWidget(buttons);

  ShowFields(channel.config);
  // Another kind starts from its own presets.
  connect(kind_, &QComboBox::currentIndexChanged, this, [this] { ShowFields("{}"); });
}

void PushChannelDialog::ShowFields(const std::string& config) {
  while (fieldsLayout_->rowCount() > 0) fieldsLayout_->removeRow(0);
  fields_.clear();
  choices_.clear();
  const PushKind* kind = FindPushKind(kind_->currentData().toString().toStdString());
  if (kind == nullptr) return;
  for (const PushField& field : kind->fields) {
    const std::string value = ConfigText(config, field.key);
    if (!field.choices.empty()) {
      auto* choice = new QComboBox;
      choice->setObjectName(QString::fromStdString(field.key));
      for (const std::string& word : field.choices) choice->addItem(QString::fromStdString(word));
      // A word stored in another case, or with spaces around it, is the same word.
      const int stored = choice->findText(QString::fromStdString(value).trimmed(), Qt::MatchFixedString);
      choice->setCurrentIndex(
          stored >= 0 ? stored : std::max(0, choice->findText(QString::fromStdString(field.preset))));
      fieldsLayout_->addRow(FromGbk(field.caption) + QStringLiteral("："), choice);
      choices_[field.key] = choice;
      continue;
    }
    auto* edit =
        new QLineEdit(QString::fromStdString(value.empty() && config == "{}" ? field.preset : value));
    edit->setObjectName(QString::fromStdString(field.key));
    if (field.secret) edit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    fieldsLayout_->addRow(FromGbk(field.caption) + QStringLiteral("："), edit);
    fields_[field.key] = edit;
    // An address field may hold a key and be masked; the host it names is shown all the same.
    if (field.key == "url" || field.key == "server") {
      connect(edit, &QLineEdit::textChanged, this, &PushChannelDialog::ShowHost);
    }
  }
  ShowHost();
}

void PushChannelDialog::ShowHost() {
  QLineEdit* address = Field("url") != nullptr ? Field("url") : Field("server");
  const QString text = address != nullptr ? address->text().trimmed() : QString();
  // A mail server is a bare host name; every other address a URL.
  const QString host = text.contains(QStringLiteral("://")) ? QUrl(text).host() : text;
  host_->setText(host.isEmpty() ? QStringLiteral("推送时连接的主机：（未填写）")
                                : QStringLiteral("推送时连接的主机：") + host);
}

QLineEdit* PushChannelDialog::Field(const std::string& key) const {
  const auto found = fields_.find(key);
  return found == fields_.end() ? nullptr : found->second;
}

QComboBox* PushChannelDialog::Choice(const std::string& key) const {
  const auto found = choices_.find(key);
  return found == choices_.end() ? nullptr : found->second;
}

PushChannel PushChannelDialog::Channel() const {
  PushChannel channel = channel_;
  channel.kind = kind_->currentData().toString().toStdString();
  channel.name = ToGbk(name_->text().trimmed());
  if (channel.name.empty()) channel.name = ToGbk(kind_->currentText());
  std::map<std::string, std::string> config;
  for (const auto& [key, edit] : fields_) config[key] = edit->text().trimmed().toStdString();
  for (const auto& [key, choice] : choices_) config[key] = choice->currentText().toStdString();
  channel.config = MakeConfig(config);
  channel.enabled = enabled_->isChecked();
  channel.watchedOnly = watchedOnly_->isChecked();
  return channel;
}

}  // namespace qw::ui
