// The page tabs: rows that keep every tab in sight, selection by mouse and keys, hidden tabs.

#include "widgets/pagetabs.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace varnel;

namespace {

// The main window's nine tabs, with their captions.
struct NineTabs {
    // The tab widget under test; each page is a line edit holding its caption, so a page can take
    // focus and key presses.
    PageTabs tabs;
    QList<QWidget *> pages;

    explicit NineTabs(int width) {
        const char *captions[] = {"565=Stok Listesi", "2=Sepet",         "Önceki Siparişler",
                                  "Cari Ekstre",      "Yeni Stoklar",    "Kampanyalı Stoklar",
                                  "Duyurular",        "Bakiyeler",       "Sanal Pos"};
        for (const char *caption : captions) {
            pages << new QLineEdit(QString::fromUtf8(caption));
            tabs.addTab(pages.last(), QString::fromUtf8(caption));
        }
        // The height of 500 is fixed; only the width decides how the nine tabs wrap into rows.
        tabs.resize(width, 500);
        tabs.show();
    }

    QRect barRect() const { return tabs.tabBar()->rect(); }
};

} // namespace

class PageTabsTest : public QObject {
    Q_OBJECT
private slots:
    // A hidden value of -1 hides no tab. rows is the expected number of tab rows at that width.
    void everyTabInSight_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("hidden");
        QTest::addColumn<int>("rows");
        QTest::newRow("1600: one row") << 1600 << -1 << 1;
        QTest::newRow("1350: one row") << 1350 << -1 << 1;
        QTest::newRow("1024: two rows") << 1024 << -1 << 2;
        QTest::newRow("1024, a tab hidden: one row") << 1024 << 5 << 1;
        QTest::newRow("500: three rows") << 500 << -1 << 3;
        // At 100 pixels no two tabs fit side by side, so the nine tabs take nine rows.
        QTest::newRow("narrower than a tab: a row each") << 100 << -1 << 9;
    }
    void everyTabInSight() {
        QFETCH(int, width);
        QFETCH(int, hidden);
        QFETCH(int, rows);
        NineTabs nine(width);
        if (hidden >= 0)
            nine.tabs.setTabVisible(hidden, false);
        QCOMPARE(nine.tabs.rowCount(), rows);
        // The bar grows by one kTabHeight per row; for example, two rows at 1024 give a bar of 2 *
        // kTabHeight.
        QCOMPARE(nine.tabs.tabBar()->height(), rows * PageTabs::kTabHeight);

        // Every shown tab lies inside the bar, 45 high, and no two overlap.
        QList<QRect> seen;
        for (int i = 0; i < nine.tabs.count(); ++i) {
            const QRect rect = nine.tabs.tabRect(i);
            // Only the hidden tab has an empty rect; it is then skipped by the containment and
            // overlap checks.
            QCOMPARE(rect.isEmpty(), i == hidden);
            if (rect.isEmpty())
                continue;
            QVERIFY2(nine.barRect().contains(rect), qPrintable(QStringLiteral("tab %1").arg(i)));
            QCOMPARE(rect.height(), PageTabs::kTabHeight);
            // The fixed kTabWidth is checked only when all tabs share one row.
            if (rows == 1)
                QCOMPARE(rect.width(), PageTabs::kTabWidth);
            for (const QRect &other : seen)
                QVERIFY(!rect.intersects(other));
            seen << rect;
        }
    }

    // At 1024 the tabs wrap into two rows, and tab 8 lies on the second one.
    void mouseAndKeysChooseTabs() {
        NineTabs nine(1024);
        QSignalSpy changed(&nine.tabs, &PageTabs::currentChanged);
        QCOMPARE(nine.tabs.currentIndex(), 0);

        // The second row's tab is where it is drawn.
        QTest::mouseClick(nine.tabs.tabBar(), Qt::LeftButton, {}, nine.tabs.tabRect(8).center());
        QCOMPARE(nine.tabs.currentIndex(), 8);
        QCOMPARE(nine.tabs.currentWidget(), nine.pages[8]);
        // The click emits currentChanged exactly once, carrying the new index 8.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(0).toInt(), 8);

        // Arrows skip a hidden tab; Ctrl+Tab works from a page.
        nine.tabs.setTabVisible(7, false);
        nine.tabs.tabBar()->setFocus();
        // With tab 7 hidden, Left from tab 8 lands on tab 6.
        QTest::keyClick(nine.tabs.tabBar(), Qt::Key_Left);
        QCOMPARE(nine.tabs.currentIndex(), 6);
        QTest::keyClick(nine.tabs.tabBar(), Qt::Key_Home);
        QCOMPARE(nine.tabs.currentIndex(), 0);
        // The key presses below go to a page rather than the bar, so the window must be active
        // before they arrive.
        nine.tabs.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&nine.tabs));
        nine.pages[0]->setFocus();
        // Ctrl+Tab moves from tab 0 to tab 1; Ctrl+PageUp then moves back to 0.
        QTest::keyClick(nine.pages[0], Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(nine.tabs.currentIndex(), 1);
        QTest::keyClick(nine.pages[1], Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(nine.tabs.currentIndex(), 0);
    }

    void hidingTheCurrentTabShowsAnother() {
        NineTabs nine(1024);
        nine.tabs.setCurrentIndex(5);
        nine.tabs.setTabVisible(5, false);
        // Hiding the current tab 5 moves the selection forward to the next visible tab, 6.
        QCOMPARE(nine.tabs.currentIndex(), 6);
        QCOMPARE(nine.tabs.currentWidget(), nine.pages[6]);
        nine.tabs.setTabVisible(8, false);
        nine.tabs.setCurrentIndex(7);
        nine.tabs.setTabVisible(7, false);
        QCOMPARE(nine.tabs.currentIndex(), 6); // none after it: the one before
    }

    void captionsChangeInPlace() {
        NineTabs nine(1024);
        nine.tabs.setTabText(1, QStringLiteral("3=Sepet"));
        QCOMPARE(nine.tabs.tabText(1), QStringLiteral("3=Sepet"));
        QCOMPARE(nine.tabs.indexOf(nine.pages[1]), 1);
        QCOMPARE(nine.tabs.widget(1), nine.pages[1]);
        // A null widget is not found (-1). Index 9 is one past the last tab and gives no widget.
        QCOMPARE(nine.tabs.indexOf(nullptr), -1);
        QCOMPARE(nine.tabs.widget(9), nullptr);
    }
};

QTEST_MAIN(PageTabsTest)
#include "pagetabs_test.moc"
