#pragma once
// The keyword lists of every scheme in 高级设置: the two boxes and 保存关键词, which writes them to the
// settings file. Each monitoring round reads them as it starts, so they hold from the next round on.

#include <QWidget>

#include "keywords/title_judge.h"

namespace qw {
class SettingsFile;
}

class QLabel;

namespace qw::ui {

class KeywordsBox;

class GlobalKeywordsBox final : public QWidget {
  Q_OBJECT

 public:
  explicit GlobalKeywordsBox(SettingsFile& settings, QWidget* parent = nullptr);

  // 保存关键词.
  void Save();
  KeywordsBox& Box() const { return *box_; }
  // The line that says, while the 关注词 list holds anything, what it does to the schemes that have none of
  // their own; empty otherwise.
  QString WatchWarning() const;

 signals:
  void saved(const KeywordLists& lists);

 private:
  void ShowWatchWarning();

  SettingsFile& settings_;
  KeywordsBox* box_;
  QLabel* watchWarning_;
};

}  // namespace qw::ui
