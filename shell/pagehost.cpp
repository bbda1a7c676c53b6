/*
 * Connects the pages to the main window's tab widget and search box. Calls from pages are turned
 * into signals for the window. Search and clear requests go through only while the search box is
 * enabled, and its enabled state also says whether a search is running.
 */
#include "pagehost.h"
#include "widgets/pagetabs.h"

#include <QLineEdit>

namespace varnel {

PageHost::PageHost(PageTabs *pages, QLineEdit *searchBox, QObject *parent)
    : QObject(parent), m_pages(pages), m_searchBox(searchBox) {}

void PageHost::showPage(QWidget *page) { m_pages->setCurrentWidget(page); }

void PageHost::setCaption(QWidget *page, const QString &caption) {
    // Looks up the page's tab index, so the caption follows the page wherever its tab is.
    m_pages->setTabText(m_pages->indexOf(page), caption);
}

void PageHost::setSearchEnabled(bool enabled) { m_searchBox->setEnabled(enabled); }

bool PageHost::searchEnabled() const { return m_searchBox->isEnabled(); }

void PageHost::focusSearch() {
    if (!searchEnabled())
        return;
    m_searchBox->selectAll();
    m_searchBox->setFocus();
}

void PageHost::requestSearch() {
    if (searchEnabled())
        emit searchRequested(m_searchBox->text());
}

void PageHost::requestClear() {
    if (!searchEnabled())
        return;
    // Emitted before the box is cleared, so receivers still see the old text.
    emit clearRequested();
    m_searchBox->clear();
    // The emptied box gets the focus again, so typing goes on in it.
    focusSearch();
}

void PageHost::chooseItem(std::shared_ptr<const DataTable> list, std::size_t row) {
    emit itemChosen(std::move(list), row);
}

void PageHost::showOrderMovements(std::int32_t part) { emit orderMovementsRequested(part); }

void PageHost::showOrderBalances() { emit orderBalancesRequested(); }

} // namespace varnel
