#pragma once
// 栏目框, the category tree: the user's categories with their schemes, whose check boxes choose what
// monitoring collects. Loading it also rebuilds the category list and the scheme cache.

#include <QSet>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "monitor/monitor_worker.h"
#include "storage/scheme_cache.h"

class QAction;
class QMenu;

namespace qw {
class CategoryList;
class Connection;
class SchemeCache;
class SettingsFile;
}  // namespace qw

namespace qw::ui {

class CategoryTree final : public QTreeWidget {
  Q_OBJECT

 public:
  CategoryTree(Connection& main, SchemeCache& cache, CategoryList& categories, QWidget* parent = nullptr);

  // Where the category names are read from; until set, the tree has no categories.
  void SetSettings(const SettingsFile* settings) { settings_ = settings; }

  // Rebuilds the tree, the category list and the scheme cache; only while no worker reads the cache. Ticks
  // set by hand are kept; a new scheme, and one whose stored tick changed since the last load, take the
  // stored tick. Every category is closed and nothing is selected.
  void LoadSchemeTree();
  // Shows the schemes as the database holds them now, leaving the scheme cache as the workers read it: a
  // scheme that is new or changed since the last load is marked as waiting for the next one, and a deleted
  // one stays, marked, until then. Ticks are kept as LoadSchemeTree keeps them; open categories and the
  // selection stay, and a category holding a change opens.
  void ShowSchemeChanges();
  // A load as LoadSchemeTree's that keeps open categories and the selection (the tree changes under the
  // user's eyes), when the schemes can be read now (not from inside a statement this thread is waiting
  // in); false, with nothing changed, otherwise.
  bool ApplySchemeChanges();
  // Whether the database holds schemes the cache does not have as they are.
  bool ChangesWaiting() const { return !waiting_.empty(); }
  // The schemes shown that the cache does not hold yet.
  std::vector<int> WaitingAdded() const;

  // Items by index: a walk from the top, each item followed by its children, collapsed ones included.
  int ItemCount() const;
  // 1 for a category, 2 for a scheme; 0 outside the tree.
  int ItemLevel(int index) const;
  // -10 - p for the category at position p, the id for a scheme; 0 outside the tree.
  int ItemValue(int index) const;
  // 1 checked, 0 unchecked.
  int ItemChecked(int index) const;
  // Every item's level, value and check state, in index order: what a monitoring worker's queue is built
  // from. Schemes shown as added or deleted and waiting for the next load are left out: the cache does not
  // hold the one, the user has done with the other.
  std::vector<TreeItem> Items() const;
  // The item at index in display order, or nullptr.
  QTreeWidgetItem* ItemAt(int index) const;
  // The selected item's index, or -1.
  int SelectedIndex() const;
  // Gives item index and every item under it the state.
  void SetCheckDown(int index, bool checked);
  // Expands every category.
  void ExpandCategories();
  // What a scheme's item shows of its health: the tooltip, and the warning icon while it fails.
  struct SchemeMark {
    QString tooltip;
    bool failing = false;
  };
  void MarkScheme(int id, const SchemeMark& mark);
  // Every scheme item, with what mark gives for its id.
  void MarkSchemes(const std::function<SchemeMark(int id)>& mark);
  // Whether the item at index shows the warning icon.
  bool ItemFailing(int index) const;

  // 栏目菜单 and its items.
  QMenu* Menu() const { return menu_; }
  QAction* OpenAction() const { return openAction_; }
  QAction* ManageAction() const { return manageAction_; }

 signals:
  // A scheme was double-clicked: list its articles.
  void schemeChosen(int id);
  // 在浏览器中打开 on a scheme: its watched page.
  void openAddressRequested(const QString& address);
  // 新建一个监控方案 (tab 1) or 管理方案 (tab 0).
  void optionsRequested(int tab);
  // 刷新方案列表; the window decides whether the scheme cache may follow now or at the next round.
  void refreshRequested();
  // A load has finished: the items are new.
  void loaded();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // What a load keeps of the items it replaces.
  struct Kept {
    std::map<int, bool> ticks;        // by scheme id
    std::map<int, bool> storedTicks;  // the stored tick each scheme was loaded with
    std::map<int, int> positions;     // each scheme's place under its category
    QSet<QString> checkedCategories;
    QSet<QString> openCategories;
    std::optional<int> selected;  // the selected item's value
  };
  enum class Waiting { kNone, kAdded, kChanged, kDeleted };
  // The schemes as the last load put them into the cache.
  struct Loaded {
    SchemeRow row;
    SchemeOptions options;
  };

  Kept KeepItems() const;
  // The tree half of a load; false when a load started meanwhile (from an event handled during this one)
  // has replaced the items.
  void Load(bool keepView);
  bool FillCategoryTree(bool keepView);
  QTreeWidgetItem* NewSchemeItem(const QString& caption, int id, bool storedTick, Waiting waiting,
                                 const Kept& kept) const;
  // Puts back the deleted schemes waiting to go and, with keepView, the open categories and the selection.
  void RestoreKept(const Kept& kept, bool keepView);
  void RememberLoaded();
  int IndexOf(const QTreeWidgetItem* item) const;
  // Marks the scheme items mark gives something for.
  void MarkMatching(const std::function<std::optional<SchemeMark>(int id)>& mark);
  void SetCheckDown(QTreeWidgetItem* item, bool checked);
  std::vector<QTreeWidgetItem*> Walk() const;
  void ShowMenu();
  void OpenSchemePage();
  void CheckBoxChanged(QTreeWidgetItem* item, int column);

  Connection& main_;
  SchemeCache& cache_;
  CategoryList& categories_;
  const SettingsFile* settings_ = nullptr;
  unsigned loadGeneration_ = 0;
  bool settingChecks_ = false;
  // Taken when the outermost of nested loads starts, so a load started inside one keeps the whole tree's.
  std::optional<Kept> kept_;
  std::map<int, Loaded> loaded_;
  // Schemes whose database row differs from the cache's, by id: what the last ShowSchemeChanges found.
  std::map<int, Waiting> waiting_;

  QMenu* menu_;
  QAction* openAction_;
  QAction* manageAction_;
};

}  // namespace qw::ui
