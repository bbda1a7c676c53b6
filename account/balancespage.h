#pragma once

#include "shell/page.h"


namespace varnel {

class BalancesView;

// The tab "Bakiyeler": the balances view of the signed-in customer, made afresh each time the
// tab is shown (so it loads then) and gone when another tab is chosen.
class BalancesPage : public Page {
    Q_OBJECT
public:
    BalancesPage(const PageContext &context, QWidget *parent = nullptr);

    BalancesView *view() const { return m_view; }

    void shown() override;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    PageContext m_context;
    BalancesView *m_view = nullptr; // a child, while the tab is shown
};

} // namespace varnel
