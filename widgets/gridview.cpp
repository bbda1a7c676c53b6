/*
 * A read-only single-row table view with the house style, where Enter calls the open callback and
 * typed text jumps to a matching row. Keystrokes that arrive within the platform's keyboard input
 * interval add up into one search text, which DataGridModel::findRow looks up in the sorted
 * column, or else the current or first shown one. The found row becomes current without changing
 * the current column.
 */
#include "widgets/gridview.h"

#include "widgets/datagridmodel.h"
#include "widgets/gridstyle.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>

namespace varnel {

GridView::GridView(QWidget *parent) : QTableView(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false); // Tab leaves the grid for the next control
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(16);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is 40 pixels high and cannot be resized.
    verticalHeader()->setDefaultSectionSize(40);
    using namespace gridstyle;
    setStyleSheet(QStringLiteral("QTableView { font-size: %1px; background-color: %2;"
                                 " alternate-background-color: %3; selection-background-color: %4;"
                                 " selection-color: %5; gridline-color: #d6d6d6; }"
                                 " QTableView:focus { border: 2px solid %6; }")
                      .arg(kFontPixels)
                      .arg(kOddRow.name(), kEvenRow.name(), kSelectedRow.name(),
                           kSelectedText.name(), kFocusFrame.name()));
}

void GridView::keyPressEvent(QKeyEvent *event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // With no open callback set, Enter falls through to the table view's own handling.
    if (enter && currentIndex().isValid() && open) {
        open(currentIndex());
        return;
    }
    QTableView::keyPressEvent(event);
}

void GridView::keyboardSearch(const QString &search) {
    auto *grid = qobject_cast<DataGridModel *>(model());
    if (!grid || grid->rowCount() == 0 || search.isEmpty())
        return;
    // The timer is invalid until the first key. Typing "a", pausing longer than the interval, then
    // "b" searches "b"; typing them quickly searches "ab".
    if (!m_typing.isValid() || m_typing.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    m_typing.start();
    m_typed += search;
    int column = grid->sortColumn();
    // A negative or hidden sort column falls back to the current column, then to the first shown
    // one.
    if (column < 0 || isColumnHidden(column))
        column = currentIndex().isValid() ? currentIndex().column() : firstShownColumn();
    if (column < 0)
        return;
    const int row = grid->findRow(column, m_typed);
    if (row < 0)
        return;
    // Keeps the current column when there is one, so the search only moves the row.
    const QModelIndex target =
        grid->index(row, currentIndex().isValid() ? currentIndex().column() : column);
    setCurrentIndex(target);
    scrollTo(target);
}

// Goes in model column order, not the header's visual order.
int GridView::firstShownColumn() const {
    for (int c = 0; c < model()->columnCount(); ++c)
        if (!isColumnHidden(c))
            return c;
    return -1;
}

} // namespace varnel
