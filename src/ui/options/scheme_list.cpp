/*
 * Builds the scheme list from "select * from rule" and keeps it in step with the database. Each
 * fill clears the tree and recreates every column and row, so the rows only ever mirror the table.
 * Row and SelectedRow read a row back as cells through StoredCell. The menu's entries emit signals
 * for the editor, export and import. Delete and default-tick change the table first, then refill
 * the list and emit schemesChanged.
 */
#include "ui/options/scheme_list.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

#include "health/health_book.h"
#include "storage/database.h"
#include "storage/scheme_cache.h"
#include "storage/scheme_options.h"
#include "storage/scheme_statements.h"
#include "text/gbk_text.h"
#include "ui/main/gbk_text.h"

namespace qw::ui {
namespace {

// Every column gets this width on each fill, whatever its contents.
constexpr int kColumnWidth = 80;

}  // namespace

const std::string& CellOf(const SchemeCells& row, std::size_t k) {
  // A static empty string lets callers hold the returned reference even when k lies past the row.
  static const std::string empty;
  return k < row.size() ? row[k] : empty;
}

SchemeList::SchemeList(Connection& options, QWidget* parent)
    : QTreeWidget(parent), options_(options), menu_(new QMenu(this)) {
  setObjectName(QStringLiteral("项目列表框"));
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  header()->setStretchLastSection(false);
  // The list has no columns until the first fill, so PrepareMenu keeps 导入… disabled until then.
  setColumnCount(0);

  menu_->setObjectName(QStringLiteral("方案菜单"));
  new_ = menu_->addAction(QStringLiteral("新建监控方案"), this,
                          [this] { emit loadRequested(LoadMode::New, SchemeCells{}); });
  menu_->addSeparator();
  edit_ = menu_->addAction(QStringLiteral("编辑"), this, [this] {
    if (auto row = SelectedRow()) emit loadRequested(LoadMode::Edit, *row);
  });
  copy_ = menu_->addAction(QStringLiteral("复制"), this, [this] {
    if (auto row = SelectedRow()) emit loadRequested(LoadMode::Copy, *row);
  });
  delete_ = menu_->addAction(QStringLiteral("删除"), this, &SchemeList::DeleteSelected);
  menu_->addSeparator();
  defaultTick_ = menu_->addAction(QStringLiteral("默认勾选"), this, &SchemeList::ToggleDefaultTick);
  defaultTick_->setCheckable(true);
  menu_->addSeparator();
  export_ = menu_->addAction(QStringLiteral("导出…"), this,
                             [this] { emit exportRequested(SelectedIds(), SelectedNames()); });
  import_ = menu_->addAction(QStringLiteral("导入…"), this, [this] { emit importRequested(); });
}

void SchemeList::FillSchemeList() {
  clear();
  // Columns are reset as well as rows, because the table's column count can differ between fills.
  setColumnCount(0);
  const ResultTable table = Query(options_, "select * from rule");
  QStringList titles;
  // Each header is the column's index followed by its GBK-decoded name; for example, column 2
  // named "url" shows as "2url".
  for (int k = 0; k < table.ColumnCount(); ++k) titles << QString::number(k) + FromGbk(table.columns[k]);
  setColumnCount(table.ColumnCount());
  setHeaderLabels(titles);
  for (int k = 0; k < table.ColumnCount(); ++k) setColumnWidth(k, kColumnWidth);

  QList<QTreeWidgetItem*> items;
  items.reserve(table.RowCount());
  for (const std::vector<std::string>& fields : table.rows) {
    auto* item = new QTreeWidgetItem;
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    for (int k = 0; k < static_cast<int>(fields.size()); ++k) SetStoredCell(*item, k, fields[k]);
    // A row is ticked only when its isdo cell is exactly "1". Any other text, or a row too short
    // to have that cell, leaves it unticked.
    item->setCheckState(0, CellOf(fields, kRuleIsdo) == "1" ? Qt::Checked : Qt::Unchecked);
    items << item;
  }
  addTopLevelItems(items);
}

SchemeCells SchemeList::Row(int i) const {
  SchemeCells row;
  const QTreeWidgetItem* item = topLevelItem(i);
  // An index with no item, such as -1 or one past the end, yields an empty row.
  if (item == nullptr) return row;
  row.reserve(columnCount());
  for (int k = 0; k < columnCount(); ++k) row.push_back(StoredCell(*item, k));
  return row;
}

std::optional<SchemeCells> SchemeList::SelectedRow() const {
  QTreeWidgetItem* current = currentItem();
  // Under extended selection a ctrl-click can deselect the current item, and then no single-scheme
  // command applies.
  if (current == nullptr || !current->isSelected()) return std::nullopt;
  return Row(indexOfTopLevelItem(current));
}

void SchemeList::EditScheme(int id) {
  for (int i = 0; i < topLevelItemCount(); ++i) {
    // The first row whose id cell converts to id is loaded; later duplicates are ignored.
    if (ToInteger(StoredCell(*topLevelItem(i), kRuleId)) != id) continue;
    setCurrentItem(topLevelItem(i));
    emit loadRequested(LoadMode::Edit, Row(i));
    return;
  }
}

std::vector<int> SchemeList::SelectedIds() const {
  std::vector<int> ids;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    if (topLevelItem(i)->isSelected()) ids.push_back(ToInteger(StoredCell(*topLevelItem(i), kRuleId)));
  }
  return ids;
}

std::vector<std::string> SchemeList::SelectedNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    if (topLevelItem(i)->isSelected()) names.push_back(StoredCell(*topLevelItem(i), kRuleName));
  }
  return names;
}

void SchemeList::PrepareMenu() {
  const std::optional<SchemeCells> row = SelectedRow();
  // Only 新建监控方案 stays usable with nothing selected.
  for (QAction* action : {edit_, copy_, delete_, defaultTick_}) action->setEnabled(row.has_value());
  new_->setEnabled(true);
  if (row) defaultTick_->setChecked(CellOf(*row, kRuleIsdo) == "1");
  export_->setEnabled(!selectedItems().isEmpty());
  import_->setEnabled(columnCount() > 0);
}

void SchemeList::contextMenuEvent(QContextMenuEvent* event) {
  PrepareMenu();
  // The menu opens 3 pixels right of and below the cursor.
  menu_->popup(event->globalPos() + QPoint(3, 3));
}

void SchemeList::DeleteSelected() {
  const std::optional<SchemeCells> row = SelectedRow();
  if (!row || row->empty()) return;
  // No question and no report: the refreshed list shows what happened.
  // The scheme's options and health go with it, in one unit, so that a later scheme given its id starts
  // without them.
  const int id = ToInteger(row->front());
  const bool deleted = ExecuteAtomically(options_, SchemeDeleteStatement(row->front()) + ";" +
                                                       ForgetSchemeOptionsStatement(options_, id) +
                                                       ForgetSchemeHealthStatement(options_, id));
  // The list refills even when the deletion failed, so it shows whatever the table now holds.
  FillSchemeList();
  if (deleted) emit schemeDeleted(id);
  emit schemesChanged();
}

void SchemeList::ToggleDefaultTick() {
  const std::optional<SchemeCells> row = SelectedRow();
  if (!row || row->empty()) return;
  // The statement gets the row's current tick text and its id, and the refill shows the toggled
  // state.
  Execute(options_, SchemeDefaultTickStatement(CellOf(*row, kRuleIsdo), row->front()));
  FillSchemeList();
  emit schemesChanged();
}

}  // namespace qw::ui
