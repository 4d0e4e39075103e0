#include "ui/options/global_keywords_box.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "keywords/global_keywords.h"
#include "keywords/keyword_entries.h"
#include "storage/settings_file.h"
#include "ui/main/message_boxes.h"
#include "ui/options/keywords_box.h"

namespace qw::ui {

GlobalKeywordsBox::GlobalKeywordsBox(SettingsFile& settings, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      box_(new KeywordsBox(QStringLiteral("关键词（所有方案）"), false, this)),
      watchWarning_(new QLabel(this)) {
  // Everyone's 关注词 silence every scheme whose titles match none of them, those without keywords of their
  // own included: the box says so while the list holds anything, before it is saved.
  watchWarning_->setObjectName(QStringLiteral("关注词提示"));
  watchWarning_->setWordWrap(true);
  watchWarning_->setTextFormat(Qt::PlainText);
  watchWarning_->setStyleSheet(QStringLiteral("color: #b3261e;"));
  connect(box_, &KeywordsBox::changed, this, &GlobalKeywordsBox::ShowWatchWarning);
  box_->SetLists(ReadGlobalKeywords(settings_));
  ShowWatchWarning();
  auto* save = new QPushButton(QStringLiteral("保存关键词"), box_);
  save->setObjectName(QStringLiteral("保存关键词"));
  box_->AddButton(save);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(box_);
  column->addWidget(watchWarning_);
  connect(save, &QPushButton::clicked, this, &GlobalKeywordsBox::Save);
}

QString GlobalKeywordsBox::WatchWarning() const { return watchWarning_->text(); }

void GlobalKeywordsBox::ShowWatchWarning() {
  const bool watching = !box_->Lists().watch.empty();
  watchWarning_->setText(watching ? QStringLiteral("注意：这里的关注词对所有方案有效。没有自己关注词的方案，"
                                                   "也只有标题命中其中一个的新文章才提醒；"
                                                   "其余新文章照常保存，但不再提醒。")
                                  : QString());
  watchWarning_->setVisible(watching);
}

void GlobalKeywordsBox::Save() {
  if (const std::optional<QString> problem = box_->Problem()) {
    ShowMessage(window(), *problem, QStringLiteral("关键词有误，未保存！"), MessageIcon::Warning);
    return;
  }
  const KeywordLists lists = box_->Lists();
  for (const auto& [name, text] : {std::pair{QStringLiteral("关注词"), &lists.watch},
                                   std::pair{QStringLiteral("屏蔽词"), &lists.mute}}) {
    const std::size_t size = ComposeKeywordValue(*text).size();
    // A longer value would be read back cut off, and the entries past the cut lost.
    if (size > kSettingReadLimit) {
      ShowMessage(window(), QStringLiteral("保存失败，%1最多 %2 字节（现为 %3 字节），请删减后重试！")
                                .arg(name, QString::number(kSettingReadLimit), QString::number(size)));
      return;
    }
  }
  if (!WriteGlobalKeywords(settings_, lists)) {
    ShowMessage(window(), QStringLiteral("保存失败，请重试！"));
    return;
  }
  box_->SetLists(lists);
  ShowMessage(window(), QStringLiteral("关键词已保存，下一轮监控起生效！"), QStringLiteral("　保存成功！"),
              MessageIcon::Information);
  emit saved(lists);
}

}  // namespace qw::ui
