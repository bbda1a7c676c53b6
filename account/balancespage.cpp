/*
 * Hosts a balances view of the signed-in customer only while its tab is visible. shown() replaces
 * any existing view with a new one and starts its load. A hide that is not spontaneous schedules
 * the view's deletion.
 */
#include "balancespage.h"

#include "balancesview.h"
#include "orderfooterpanel.h"

#include <QHideEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnel {

BalancesPage::BalancesPage(const PageContext &context, QWidget *parent)
    : Page(parent), m_context(context) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void BalancesPage::shown() {
    // Deleting null does nothing; any earlier view is destroyed first, so only one exists at a
    // time.
    delete m_view;
    m_view = new BalancesView(m_context.calls, m_context.session, m_context.session.FCARINO,
                              BalancesView::Opening::Tab, this);
    // A tab has no window to close, so the footer's close button is hidden.
    m_view->footer()->closeButton()->hide();
    layout()->addWidget(m_view);
    setFocusProxy(m_view);
    m_view->reload();
}

// Another tab was chosen (a minimised window hides spontaneously and keeps the view).
void BalancesPage::hideEvent(QHideEvent *event) {
    Page::hideEvent(event);
    if (event->spontaneous() || !m_view)
        return;
    BalancesView *view = m_view;
    // Cleared before deleteLater, so view() and shown() never see a view that is queued for
    // deletion.
    m_view = nullptr;
    view->deleteLater();
}

} // namespace varnel
