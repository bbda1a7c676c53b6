#pragma once

#include "server/datatable.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <memory>

class QLineEdit;
class QWidget;

namespace varnel {

class PageTabs;

// What the main window offers its pages, and the requests that pass between pages through it:
// the window says that a search was asked for, a list page says that an item is to go into the
// basket. Pages never reach into the window or into one another.
class PageHost : public QObject {
    Q_OBJECT
public:
    PageHost(PageTabs *pages, QLineEdit *searchBox, QObject *parent = nullptr);

    void showPage(QWidget *page);
    void setCaption(QWidget *page, const QString &caption);

    // The search box is off while a search runs.
    void setSearchEnabled(bool enabled);
    bool searchEnabled() const;
    // Selects the search box's text and gives it the focus, when it is enabled.
    void focusSearch();

    // The window: Enter or "Ara" in the search row; "Temizle". Nothing while a search runs.
    void requestSearch();
    void requestClear();
    // A page: the item on `row` of `list` goes into the basket.
    void chooseItem(std::shared_ptr<const DataTable> list, std::size_t row);
    // A page: the order movements of part `part` (0: of every part) are to be shown.
    void showOrderMovements(std::int32_t part);
    // A page: the customer's open order balances are to be shown.
    void showOrderBalances();

signals:
    void searchRequested(const QString &text);
    // The search box is about to be emptied.
    void clearRequested();
    void itemChosen(std::shared_ptr<const DataTable> list, std::size_t row);
    void orderMovementsRequested(std::int32_t part);
    void orderBalancesRequested();

private:
    PageTabs *m_pages;
    QLineEdit *m_searchBox;
};

} // namespace varnel
