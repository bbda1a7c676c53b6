#include "widgets/gridview.h"

#include "widgets/datagridmodel.h"

#include <QApplication>
#include <QKeyEvent>

namespace varnel {

void GridView::keyPressEvent(QKeyEvent *event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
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
    if (!m_typing.isValid() || m_typing.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    m_typing.start();
    m_typed += search;
    int column = grid->sortColumn();
    if (column < 0 || isColumnHidden(column))
        column = currentIndex().isValid() ? currentIndex().column() : firstShownColumn();
    if (column < 0)
        return;
    const int row = grid->findRow(column, m_typed);
    if (row < 0)
        return;
    const QModelIndex target =
        grid->index(row, currentIndex().isValid() ? currentIndex().column() : column);
    setCurrentIndex(target);
    scrollTo(target);
}

int GridView::firstShownColumn() const {
    for (int c = 0; c < model()->columnCount(); ++c)
        if (!isColumnHidden(c))
            return c;
    return -1;
}

} // namespace varnel
