/*
 * A table widget kept in step with a list of column specs. columns_ holds one GridColumn per table
 * column, in the same order, and decides each cell's editability and which editor GridDelegate
 * creates. Cells are created empty as rows and columns are inserted, so every cell has an item.
 * Changes of the current row are reported through itemChanged_, and Tab and Backtab move only
 * among editable cells through nextEditableCell.
 */
#include "platform/qt/qt_grid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>

#include "platform/grid_navigation.h"

namespace platform::qt {

namespace {

QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

}  // namespace

Grid::Grid(QWidget* parent, std::function<void(int row, unsigned oldState)> itemChanged)
    : QTableWidget(parent), itemChanged_(std::move(itemChanged)) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // CurrentChanged among the triggers opens the editor as soon as a cell becomes current.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setShowGrid(false);
    verticalHeader()->hide();
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    setItemDelegate(new GridDelegate(*this));
}

void Grid::insertColumn(int column, const GridColumn& spec) {
    // Out-of-range positions are clamped: with 3 columns, -1 inserts at 0 and 7 appends at 3.
    // columns_ is updated before the table, so setCellText below finds the new spec.
    column = std::clamp(column, 0, columnCount());
    columns_.insert(columns_.begin() + column, spec);
    QTableWidget::insertColumn(column);
    auto* header = new QTableWidgetItem(qs(spec.heading));
    header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHorizontalHeaderItem(column, header);
    // A width of 0 or less hides the column instead of giving it no width.
    if (spec.width <= 0)
        hideColumn(column);
    else
        setColumnWidth(column, spec.width);
    for (int row = 0; row < rowCount(); ++row) setCellText(row, column, QString());
}

void Grid::insertRow(int row) {
    row = std::clamp(row, 0, rowCount());
    QTableWidget::insertRow(row);
    // Rows as tight as a report list's: the text height and a little air, not Qt's roomy
    // default, so that the template's table shows ten rows and more.
    verticalHeader()->setMinimumSectionSize(1);
    setRowHeight(row, fontMetrics().height() + 4);
    for (int column = 0; column < columnCount(); ++column) setCellText(row, column, QString());
}

void Grid::setCellText(int row, int column, const QString& text) {
    // Out-of-range cells are ignored. A cell's flags are set only once, at creation, from its
    // column's editor.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
    QTableWidgetItem* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (columns_[column].editor != CellEditor::None) flags |= Qt::ItemIsEditable;
        cell->setFlags(flags);
        cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setItem(row, column, cell);
    }
    cell->setText(text);
}

QString Grid::cellText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

const GridColumn* Grid::columnSpec(int column) const {
    return column >= 0 && column < static_cast<int>(columns_.size()) ? &columns_[column] : nullptr;
}

void Grid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The base commits and closes the editor of the previous cell first.
    QTableWidget::currentChanged(current, previous);
    // Only row changes are reported. The argument is the row's former state: the row left was
    // focused and selected, and the row entered had neither.
    if (current.row() == previous.row()) return;
    if (previous.isValid()) itemChanged_(previous.row(), kItemFocused | kItemSelected);
    if (current.isValid()) itemChanged_(current.row(), 0);
}

QModelIndex Grid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if (action != MoveNext && action != MovePrevious)
        return QTableWidget::moveCursor(action, modifiers);
    const QModelIndex at = currentIndex();
    // Tab and Backtab go to the next editable cell in either direction; when there is none, an
    // invalid index is returned.
    const auto next =
        nextEditableCell(columns_, rowCount(), {at.row(), at.column()}, action == MoveNext);
    return next ? model()->index(next->row, next->column) : QModelIndex();
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const GridColumn* spec = grid_.columnSpec(index.column());
    // A column without an editor, or an unknown column, gets no editor. Otherwise the editor is a
    // line edit or an editable combo filled from the column's items.
    if (!spec || spec->editor == CellEditor::None) return nullptr;
    if (spec->editor == CellEditor::Edit) return new QLineEdit(parent);
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (const auto& item : spec->items) combo->addItem(qs(item));
    (void)option;
    return combo;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // findText gives -1 for text not in the list, which clears the selection; setEditText then
        // shows the cell's text either way.
        const int listed = combo->findText(text);
        combo->setCurrentIndex(listed);
        combo->setEditText(text);
        combo->lineEdit()->selectAll();
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
        edit->selectAll();
    }
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const {
    // The typed or chosen text is written back in the edit role, whichever editor the column has.
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        model->setData(index, combo->currentText(), Qt::EditRole);
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

}  // namespace platform::qt
