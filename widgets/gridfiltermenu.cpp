/*
 * Builds the popup of a column's filter arrow: one checkable entry that clears the column's
 * filter, then one checkable entry per distinct value of the column. Each toggle hands its model
 * change to the caller's FilterChange, which runs it. A toggle rebuilds the allowed set from the
 * model's state at that moment, not from the menu's ticks, so it always works on the filter as it
 * stands.
 */
#include "widgets/gridfiltermenu.h"

#include "widgets/datagridmodel.h"

#include <QAction>
#include <QMenu>

namespace varnel {

namespace {

const QString kAll = QStringLiteral("(Tümü)");
const QString kEmpty = QStringLiteral("(Boş)");

void toggleFilterValue(DataGridModel *model, int column, const QString &value, bool on,
                       const FilterChange &apply) {
    // The full value set is asked for with a second argument of -1, unlike the menu's own list,
    // and is what "every value" is compared against below.
    const QStringList everyValue = model->distinctValues(column, -1);
    const QSet<QString> every(everyValue.cbegin(), everyValue.cend());
    // With no filter on, every value counts as allowed, so unticking B in a column of A, B, C
    // gives the allowed set {A, C}.
    QSet<QString> allowed = model->hasColumnFilter(column) ? model->columnFilter(column) : every;
    if (on)
        allowed.insert(value);
    else
        allowed.remove(value);
    apply([&] {
        // Once the allowed set covers every value again, the filter is cleared rather than kept as
        // a full set, so the column no longer shows as filtered.
        if (allowed.contains(every))
            model->clearColumnFilter(column);
        else
            model->setColumnFilter(column, allowed);
    });
}

} // namespace

QMenu *makeFilterMenu(DataGridModel *model, int column, QWidget *parent, FilterChange apply) {
    auto *menu = new QMenu(parent);
    QAction *all = menu->addAction(kAll);
    all->setCheckable(true);
    all->setChecked(!model->hasColumnFilter(column));
    QObject::connect(all, &QAction::triggered, menu,
                     [model, column, apply] { apply([&] { model->clearColumnFilter(column); }); });
    menu->addSeparator();
    const bool active = model->hasColumnFilter(column);
    const QSet<QString> allowed = model->columnFilter(column);
    const QStringList values = model->distinctValues(column);
    for (const QString &value : values) {
        QAction *action = menu->addAction(value.isEmpty() ? kEmpty : value);
        action->setCheckable(true);
        // The allowed set is consulted only while a filter is on; otherwise every value shows
        // ticked.
        action->setChecked(!active || allowed.contains(value));
        // Keeps the raw value, since an empty value is shown with the kEmpty label instead.
        action->setData(value);
        // Connected after setChecked, so setting the initial tick does not fire a filter change.
        QObject::connect(action, &QAction::toggled, menu, [model, column, value, apply](bool on) {
            toggleFilterValue(model, column, value, on, apply);
        });
    }
    // A list as long as the cap is taken to be cut short, so a disabled "…" entry marks values
    // that are not listed.
    if (values.size() >= DataGridModel::kDistinctCap)
        menu->addAction(QStringLiteral("…"))->setEnabled(false);
    return menu;
}

} // namespace varnel
