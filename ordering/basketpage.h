#pragma once

#include "shell/page.h"
#include "shell/servercall.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QMenu;
class QPushButton;

namespace varnel {

class Basket;
class DataGrid;
class OrderPanel;
class TotalsBox;
struct LineTotals;

// The basket tab "Sepet": the server basket as last loaded, the marks of the lines to order
// with their totals, line changes and deletions, the spreadsheet export, the overdue warning
// and, below, the order panel. It owns the basket, and puts into it the items other pages
// choose.
class BasketPage : public Page {
    Q_OBJECT
public:
    BasketPage(const PageContext &context, QWidget *parent = nullptr);

    Basket &basket() const { return *m_basket; }
    DataGrid *grid() const { return m_grid; }
    QMenu *contextMenu() const { return m_contextMenu; }
    OrderPanel *orderPanel() const { return m_order; }
    QLabel *overdueWarning() const { return m_overdueWarning; }
    QPushButton *markAllButton() const { return m_markAll; }
    QPushButton *unmarkAllButton() const { return m_unmarkAll; }
    QPushButton *excelButton() const { return m_excel; }
    // The value label of a totals row: "aratoplaml", "indiriml", "nettutarl", "vergil",
    // "geneltoplaml".
    QLabel *totalLabel(const QString &name) const;

    // Loads the overdue warning, the basket and the delivery and cargo choices.
    void shown() override;
    // Kinds 1 and 2 see what is left to deliver; kind 3 sees no status.
    void applyUserKind(UserKind kind) override;

    void reload();
    void showTotals();
    // Writes one line's mark to the server; false when that failed (said once, and the basket
    // read back so that the marks shown are the server's).
    bool writeMark(std::int32_t line, int mark);
    void onChangeLine(); // "Satır Değiştir", and a double-click on a row
    void toggleMark(std::size_t row);
    void onMarkAll();    // "Hepsini Seç"
    void onUnmarkAll();  // "Seçimleri Kaldır"
    void onDeleteLine(); // "Satır Sil"
    void onDeleteAll();  // "Hepsini Sil"
    void onSaveExcel();  // "Excel Kaydet"
    void loadOverdueWarning();
    void layoutColumns();
    void fitRowHeight();
    // The user-kind rules: shown means visible and offered in the column chooser.
    void setColumnShown(const QString &field, bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CallResult<NoValue> sendMarks(std::vector<std::int32_t> lines, int mark);
    BusyTarget busyTarget() { return {this, m_context.busy}; }
    void markAll(int mark);
    std::optional<bool> deletionOutcome(const CallResult<std::int32_t> &answer,
                                        const std::function<bool()> &goneNow);
    void onReloaded();
    void showTotals(const LineTotals &t);
    QWidget *buildSelectionBar();
    std::int32_t lineNumber(std::size_t row) const;

    PageContext m_context;
    Basket *m_basket;
    DataGrid *m_grid;
    QMenu *m_contextMenu;
    OrderPanel *m_order;
    QLabel *m_overdueWarning = nullptr;
    QPushButton *m_markAll = nullptr;
    QPushButton *m_unmarkAll = nullptr;
    QPushButton *m_excel = nullptr;
    TotalsBox *m_totals = nullptr;
};

} // namespace varnel
