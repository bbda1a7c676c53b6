// The order detail window, the movements window, the balances view and the two balance dialogs
// on hand-made tables: what they show, what each user kind sees, and the column layout when no
// weighted column is left.

#include "account/balancedialogs.h"
#include "account/balancesview.h"
#include "account/orderdetailwindow.h"
#include "account/orderfooterpanel.h"
#include "account/ordermovementswindow.h"
#include "support/pagefixture.h"
#include "widgets/datagrid.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

using namespace varnel;

namespace {

// Builds two rows with TUTAR 50 each, VERGITUTARI 5 and 10, MIKTAR 2 and 3, KALAN 0 and 1, and no
// discount. Summed, that gives TUTAR 100, tax 15 and KALAN 1, the figures the order detail test
// expects.
std::shared_ptr<const DataTable> orderLines() {
    auto t = std::make_shared<DataTable>();
    const auto tutar = t->addColumn("TUTAR", ColumnType::Float64);
    const auto indirim = t->addColumn("INDIRIMTUTAR", ColumnType::Float64);
    const auto miktar = t->addColumn("MIKTAR", ColumnType::Float64);
    const auto kalan = t->addColumn("KALAN", ColumnType::Float64);
    const auto barkod = t->addColumn("BARKOD", ColumnType::String);
    const auto vergi = t->addColumn("VERGITUTARI", ColumnType::Float64);
    for (int i = 0; i < 2; ++i) {
        const auto r = t->appendRow();
        t->setNumber(r, tutar, 50);
        t->setNumber(r, vergi, i == 0 ? 5 : 10); // VAT 10 % and 20 %
        t->setNumber(r, indirim, 0);
        t->setNumber(r, miktar, 2 + i);
        t->setNumber(r, kalan, i);
        t->setText(r, barkod, "B" + std::to_string(i));
    }
    return t;
}

// Only the kind and the customer number are set. The number 7 matches the one passed to
// BalancesView below.
TSonucBilgisi userOfKind(int kind) {
    TSonucBilgisi s;
    s.FMusteriTipi = kind;
    s.FCARINO = 7;
    return s;
}

// columnOfKey gives a negative index when no column has that key, so an absent column counts as
// not shown.
bool shown(const DataGrid &grid, const char *field) {
    const int column = grid.columnOfKey(QString::fromLatin1(field));
    return column >= 0 && !grid.view()->isColumnHidden(column);
}

} // namespace

class AccountWindowsTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The seller's note is appended after a separator line and a "Satıcı Notu:" heading only when
    // it has non-blank text. Both an empty note and a note of three spaces leave the receiver
    // message as just "Tamam". With no footer, every footer field is empty.
    void orderDetailShowsLinesTotalsAndFooter_data() {
        QTest::addColumn<bool>("footer");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("receivers");
        QTest::newRow("note appended") << true << "Acil"
                                       << "Tamam\n----------------------\nSatıcı Notu:\nAcil";
        QTest::newRow("empty note") << true << ""
                                    << "Tamam";
        QTest::newRow("blanks only") << true << "   "
                                     << "Tamam";
        QTest::newRow("no footer from the server") << false << ""
                                                   << "";
    }
    void orderDetailShowsLinesTotalsAndFooter() {
        QFETCH(bool, footer);
        QFETCH(QString, note);
        QFETCH(QString, receivers);
        // Left empty to stand for an answer that carried no footer details.
        std::optional<TSiparisDipAyrinti> details;
        if (footer) {
            details.emplace();
            details->FDurumu = "Alındı";
            details->FVeren = "BAYI";
            details->FSizinMesaj = "Hızlı lütfen";
            details->FBizimMesaj = "Tamam";
            details->FSaticiNotu = note.toStdString();
        }
        OrderDetailWindow window;
        window.showOrder(orderLines(), details);
        QCOMPARE(window.windowTitle(), QStringLiteral("Sipariş Ayrıntısı"));
        QCOMPARE(window.grid()->model()->rowCount(), 2);
        // The footer sums KALAN over both rows: 0 + 1 = 1, shown with a comma decimal separator.
        QCOMPARE(window.grid()->footerText("KALAN"), QStringLiteral("1,00"));
        OrderFooterPanel *f = window.footer();
        QCOMPARE(f->detailLabel("_sipdurun")->text(),
                 footer ? QStringLiteral("Alındı") : QString());
        QCOMPARE(f->detailLabel("_veren")->text(), footer ? QStringLiteral("BAYI") : QString());
        QCOMPARE(f->yourMessage()->toPlainText(),
                 footer ? QStringLiteral("Hızlı lütfen") : QString());
        QCOMPARE(f->receiverMessage()->toPlainText(), receivers);
        // 100.00 of lines: the tax is the lines' own, all rows shown.
        QCOMPARE(window.findChild<QLabel *>("vergil")->text(), QStringLiteral("15,00"));
        // The grand total is the lines' 100 plus their tax of 15.
        QCOMPARE(window.findChild<QLabel *>("geneltoplaml")->text(), QStringLiteral("115,00"));
        // The discount label stays visible even though every row's discount is zero.
        QVERIFY(!window.findChild<QLabel *>("indiriml")->isHidden());
    }

    // The columns each user kind gets, in the movements window and in the balances view from
    // either opening.
    void columnsByUserKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("stock");      // "Eldeki"
        QTest::addColumn<bool>("status");     // "Durum"
        QTest::addColumn<bool>("firstPrice"); // "İlk Fiyat", and "Fiyat Değiştir"
        // Kinds 1 and 2 differ only in the first price column; kind 3 sees neither stock nor
        // status, and kind 4 sees status only.
        QTest::newRow("kind 1") << 1 << true << true << false;
        QTest::newRow("kind 2") << 2 << true << true << true;
        QTest::newRow("kind 3") << 3 << false << false << false;
        QTest::newRow("kind 4") << 4 << false << true << false;
    }
    void columnsByUserKind() {
        QFETCH(int, kind);
        QFETCH(bool, stock);
        QFETCH(bool, status);
        QFETCH(bool, firstPrice);
        OrderMovementsWindow movements;
        // Applied to a window with no data, so only the column layout is tested. In the movements
        // window, INDIRIMORANI1 is shown and INDIRIMYAZI is hidden for every kind, while the
        // balances view below shows INDIRIMYAZI.
        movements.applyUserKind(UserKind(kind));
        QCOMPARE(shown(*movements.grid(), "ELDEKI"), stock);
        QCOMPARE(shown(*movements.grid(), "DURUM"), status);
        QVERIFY(shown(*movements.grid(), "INDIRIMORANI1"));
        QVERIFY(!shown(*movements.grid(), "INDIRIMYAZI"));

        // An empty token is passed; the views are only constructed here and their columns checked.
        test::PageSurroundings s(test::loopbackContext(1, 1), userOfKind(kind), "");
        for (const auto opening :
             {BalancesView::Opening::Tab, BalancesView::Opening::PreviousOrders}) {
            BalancesView view(s.calls, s.session, 7, opening);
            QCOMPARE(shown(*view.grid(), "ELDEKI"), stock);
            QCOMPARE(shown(*view.grid(), "DURUM"), status);
            QCOMPARE(shown(*view.grid(), "ILKFIYAT"), firstPrice);
            QCOMPARE(view.priceAction()->isVisible(), firstPrice);
            // The stock's order counts only in the tab.
            QCOMPARE(shown(*view.grid(), "ALINANSIPARIS"),
                     stock && opening == BalancesView::Opening::Tab);
            QVERIFY(shown(*view.grid(), "INDIRIMYAZI"));
        }
    }

    // Every weighted column hidden: nothing is divided by zero, no width goes below zero.
    void layoutWithoutWeightedColumns() {
        OrderDetailWindow window;
        window.showOrder(orderLines(), std::nullopt);
        GridColumns columns = window.grid()->columns();
        // Hides every column with a nonzero weight, leaving only the fixed-width columns to lay
        // out.
        for (GridColumn &c : columns)
            c.shown = c.weight == 0;
        window.grid()->setColumns(columns);
        window.resize(1600, 600);
        window.grid()->applyWeightedLayout(1600);
        for (int c = 0; c < window.grid()->model()->columnCount(); ++c)
            QVERIFY(window.grid()->view()->horizontalHeader()->sectionSize(c) >= 0);
        // A grid narrower than its slack neither.
        window.grid()->resize(10, 100);
        // The same 1600 is passed again after the grid shrinks to 10 wide, so the fixed widths are
        // larger than the room left.
        window.grid()->applyWeightedLayout(1600);
        for (int c = 0; c < window.grid()->model()->columnCount(); ++c)
            QVERIFY(window.grid()->view()->horizontalHeader()->sectionSize(c) >= 0);
    }

    void balanceDialogShowsStockToSalespeople_data() {
        QTest::addColumn<bool>("salesperson");
        QTest::newRow("salesperson") << true;
        QTest::newRow("dealer") << false;
    }
    void balanceDialogShowsStockToSalespeople() {
        QFETCH(bool, salesperson);
        // Three ordered, half delivered, two and a half remaining; the stock is given as text.
        BalanceLine line;
        line.barcode = "0986494123";
        line.ordered = 3;
        line.delivered = 0.5;
        line.remaining = 2.5;
        line.stock = "12";
        BalanceChangeDialog dialog(line, salesperson);
        // The dialog must be shown because isVisible is false for any widget whose window is not
        // shown, whatever the dialog's own choice.
        dialog.show();
        QCOMPARE(dialog.field("elimizde")->isVisible(), salesperson);
        // The remaining amount appears as "2.5" with a point, unlike the comma the grid footers
        // use.
        QCOMPARE(dialog.field("eskibakiye")->text(), QStringLiteral("2.5"));
        QCOMPARE(dialog.field("alinansiparis")->text(), QStringLiteral("3"));
        // The new balance starts at 1 regardless of the line's figures.
        QCOMPARE(dialog.balanceBox()->value(), 1);
        QCOMPARE(dialog.balanceBox()->maximum(), 1000);
        // Enter in the balance closes with OK.
        dialog.balanceBox()->setValue(7);
        QTest::keyClick(dialog.balanceBox(), Qt::Key_Return);
        // Return in the balance box accepts the dialog, and newBalance gives the value typed.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.newBalance(), 7);
    }

    void priceDialogComputesAndGuards() {
        PriceChangeDialog dialog(50, 0);
        QCOMPARE(dialog.netLabel()->text(), QStringLiteral("Net Fiyat:")); // before any change
        QVERIFY(dialog.changeButton()->isEnabled());
        dialog.rateBox()->setValue(10);
        // A 10 % rate on a price of 50 gives a net of 45, and 45 × 1.18 gives the 53,10 with VAT.
        QCOMPARE(dialog.netLabel()->text(), QStringLiteral("45,00"));
        QCOMPARE(dialog.withVatLabel()->text(), QStringLiteral("53,10"));
        dialog.priceBox()->setValue(0);
        // A zero price disables the change button and shows the net as "00,00".
        QVERIFY(!dialog.changeButton()->isEnabled());
        QCOMPARE(dialog.netLabel()->text(), QStringLiteral("00,00"));
        dialog.priceBox()->setValue(8);
        QVERIFY(dialog.changeButton()->isEnabled());
        // The rate box is capped at 100, so the net computed from the rate cannot go below zero.
        QCOMPARE(dialog.rateBox()->maximum(), 100.0);
    }
};

QTEST_MAIN(AccountWindowsTest)
#include "accountwindows_test.moc"
