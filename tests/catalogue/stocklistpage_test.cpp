// The stock list page without a server: the price block's lines and the narrow/wide layout.

#include "catalogue/stocklistpage.h"
#include "support/pagefixture.h"
#include "widgets/busyindicator.h"
#include "widgets/datagrid.h"
#include "widgets/gridheaderview.h"

#include <QTableView>
#include <QtTest>

using namespace varnel;

// Tests the stock list page with no server behind it. The static text of the price block is
// checked, and then the columns the page shows or hides as the window gets wider.
class StockListPageTest : public QObject {
    Q_OBJECT
private slots:
    void priceBlock_data() {
        QTest::addColumn<double>("campaign");
        QTest::addColumn<QString>("text");
        QTest::newRow("no campaign: three lines")
            << 0.0
            << "Liste Fiyatı: 1.234,50\r\nNetFiyat: 633,30\r\nKDV li Fiyat: 759,96\r\n";
        QTest::newRow("campaign 12.5: four lines")
            << 12.5
            << "Liste Fiyatı: 1.234,50\r\nKampanyalı Fiyat: 12,50\r\nNetFiyat: 633,30\r\n"
               "KDV li Fiyat: 759,96\r\n";
    }
    void priceBlock() {
        QFETCH(double, campaign);
        QFETCH(QString, text);
        // The arguments are the list price, the campaign price, the net price and the price with
        // VAT. Amounts are written with '.' grouping and ',' decimals.
        QCOMPARE(StockListPage::priceBlockText(1234.5, campaign, 633.3, 759.96), text);
    }

    void layout_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        // The threshold is 1152 pixels: that width is still narrow, and one pixel more is wide.
        QTest::newRow("1024 is narrow") << 1024 << false;
        QTest::newRow("1152 is narrow") << 1152 << false;
        QTest::newRow("1153 is wide") << 1153 << true;
    }
    void layout() {
        QFETCH(int, width);
        QFETCH(bool, wide);
        // The loopback ports are never contacted in this test; the page only needs a context to be
        // built.
        test::PageSurroundings window(test::loopbackContext(1, 1), {}, "");
        BusyIndicator busy(QSize(28, 27));
        auto *page = new StockListPage(window.context(&busy));
        window.pages.addTab(page, "Stok Listesi");
        window.pages.resize(width, 600);
        window.pages.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.pages));
        // The width is passed in explicitly, so the layout is checked for exactly this value.
        page->windowWidthChanged(width);
        DataGrid *grid = page->grid();
        // The wide layout shows the four price columns and hides the combined "Fiyat Bilgisi"
        // block. The narrow layout does the reverse, with taller rows (100 against 60) so the
        // block fits.
        for (const char *field : {"LISTEFIYAT1", "KAMPFIYAT", "NETFIYAT", "KDVDAHIL"})
            QCOMPARE(!grid->view()->isColumnHidden(grid->columnOfKey(field)), wide);
        QCOMPARE(!grid->view()->isColumnHidden(grid->columnOfKey("Fiyat Bilgisi")), !wide);
        QCOMPARE(grid->defaultRowHeight(), wide ? 60 : 100);

        // Nothing goes behind a horizontal scroll bar, and every line of the price block is whole.
        int total = 0;
        // Adds up the widths of the visible sections only; hidden columns take no room.
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (!grid->view()->isColumnHidden(c))
                total += grid->header()->sectionSize(c);
        QVERIFY2(total <= grid->view()->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(total).arg(grid->view()->viewport()->width())));
        if (!wide) {
            const int block = grid->header()->sectionSize(grid->columnOfKey("Fiyat Bilgisi"));
            const QString longest = QStringLiteral("Kampanyalı Fiyat: 1.234.567,89");
            // The block column must hold the longest line, a campaign price in the millions, with
            // 20 pixels to spare.
            QVERIFY(block - 20 >= QFontMetrics(grid->view()->font()).horizontalAdvance(longest));
        }

        // For kind 4 the campaign price stays hidden in the wide layout too.
        page->applyUserKind(UserKind(4));
        // The width is given again after the kind change, so the column rules are worked out anew
        // for this kind.
        page->windowWidthChanged(width);
        QVERIFY(grid->view()->isColumnHidden(grid->columnOfKey("KAMPFIYAT")));
        // Kind 4 also hides the "K" column.
        QVERIFY(grid->view()->isColumnHidden(grid->columnOfKey("K")));
    }
};

QTEST_MAIN(StockListPageTest)
#include "stocklistpage_test.moc"
