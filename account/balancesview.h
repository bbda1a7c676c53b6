#pragma once

#include "server/datatable.h"
#include "server/transferobjects.h"
#include "shell/pageload.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace varnel {

class DataGrid;
class OrderFooterPanel;
class ServerCalls;
class TServerMethods1Client;

// "Bakiye Siparişler": the open balance lines of one customer with the footer details of the
// focused line's order, the totals, and the balance changes (close, new balance, new price).
// The tab "Bakiyeler" embeds it; "Sipariş Bakiyeleriniz" opens it in a modal window.
class BalancesView : public QWidget {
    Q_OBJECT
  public:
    // Where the view is opened from decides the columns salespeople get.
    enum class Opening { Tab, PreviousOrders };

    // Works on `calls`' connection for customer `customer`, acting as `session`'s user.
    BalancesView(const ServerCalls &calls, const TSonucBilgisi &session, std::int32_t customer,
                 Opening opening, QWidget *parent = nullptr);

    // Opens the signed-in customer's balances over `parent`, modally.
    static void openModal(const ServerCalls &calls, const TSonucBilgisi &session, QWidget *parent);

    DataGrid *grid() const { return m_grid; }
    QMenu *contextMenu() const { return m_contextMenu; }
    QAction *priceAction() const { return m_priceAction; }
    OrderFooterPanel *footer() const { return m_footer; }
    const std::shared_ptr<const DataTable> &table() const { return m_lines; }

    // Reads the balance lines again in the background behind the busy image; then loaded(),
    // false when that failed (told; the list keeps what it showed).
    void reload();
    // The footer details of the focused line's order, read in the background.
    void showFocusedDetails();
    void onDeleteBalance(); // "Bakiyeyi Sil"
    void onChangeBalance(); // "Bakiye Değiştir"
    void onChangePrice();   // "Fiyat Değiştir"

  signals:
    void loaded(bool ok);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // Sends one change of the focused line and tells what became of it. `happened` reads the
    // reloaded list when the answer was lost.
    bool sendChange(const std::function<std::int32_t(TServerMethods1Client &)> &change,
                    const std::function<bool(const DataTable &)> &happened,
                    const QString &nothingChanged);
    // The list read back after a change, as part of it; false when that failed (told).
    bool readBack();
    void applyUserKind(Opening opening);
    void showLines(std::shared_ptr<const DataTable> lines);
    void layoutColumns();

    const ServerCalls &m_calls;
    TSonucBilgisi m_session; // the user, acting for m_session.FCARINO
    DataGrid *m_grid;
    QMenu *m_contextMenu;
    QAction *m_priceAction;
    OrderFooterPanel *m_footer;
    std::shared_ptr<const DataTable> m_lines;
    LoadSequence m_loads;
    LoadSequence m_detailLoads; // the newest focus change's details alone are shown
};

} // namespace varnel
