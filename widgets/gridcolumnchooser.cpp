/*
 * Fills a grid header's menu from a column list and keeps its ticks in step with the grid: fill
 * must run first, as showChecked finds entries by the model column stored as their data.
 */
#include "widgets/gridcolumnchooser.h"

#include <QAction>
#include <QMenu>

namespace varnel {

QAction *GridColumnChooser::fill(const GridColumns &columns,
                                 std::function<void(int column, bool shown)> toggled,
                                 std::function<void()> reset) {
    m_menu->clear();
    for (int c = 0; c < columns.size(); ++c) {
        // Only offered columns get an entry, so showChecked does nothing for the others.
        if (!columns[c].offered)
            continue;
        QAction *action =
            m_menu->addAction(columns[c].caption.isEmpty() ? columns[c].field : columns[c].caption);
        action->setCheckable(true);
        action->setChecked(columns[c].shown);
        action->setData(c);
        // With the menu as context, the connection ends with the menu; the lambda holds its own
        // copy of `toggled`.
        QObject::connect(action, &QAction::toggled, m_menu,
                         [toggled, c](bool on) { toggled(c, on); });
    }
    m_menu->addSeparator();
    QAction *resetAction = m_menu->addAction(QStringLiteral("Varsayılan Görünüm"));
    QObject::connect(resetAction, &QAction::triggered, m_menu, [reset] { reset(); });
    return resetAction;
}

QList<QAction *> GridColumnChooser::columnActions() const {
    QList<QAction *> columns;
    for (QAction *action : m_menu->actions())
        if (action->isCheckable())
            columns << action;
    return columns;
}

void GridColumnChooser::showChecked(int column, bool shown) {
    for (QAction *action : columnActions()) {
        if (action->data().toInt() == column && action->isChecked() != shown) {
            // Blocking the action's signals keeps `toggled` from reporting back a change the grid
            // made itself.
            const QSignalBlocker block(action);
            action->setChecked(shown);
        }
    }
}

} // namespace varnel
