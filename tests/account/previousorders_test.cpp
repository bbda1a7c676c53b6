// The previous orders page on servers whose answers the test writes: the tab shown again while
// its load runs shows only the newest load's orders, and the notes get their width.

#include "account/previousorderspage.h"
#include "server/wirecodec.h"
#include "support/messagebox_answerer.h"
#include "support/pagefixture.h"
#include "support/scriptedserver.h"
#include "widgets/datagrid.h"

#include <QHeaderView>
#include <QTableView>
#include <QtTest>

#include <chrono>
#include <thread>

using namespace varnel;

namespace {

// `count` orders numbered from `first`, each with a long note.
std::string orders(int first, int count) {
    // Each row's amounts are set as net 100 and tax 20, giving 120. The 300-character note would
    // widen its column if the page sized columns by content, so the later width check shows the
    // page sets the width itself.
    DataTable t;
    const auto idno = t.addColumn("IDNO", ColumnType::Int32);
    const auto note = t.addColumn("VERENINNOTU", ColumnType::String);
    const auto other = t.addColumn("ALANNOTU", ColumnType::String);
    const auto amount = t.addColumn("TUTAR", ColumnType::Float64);
    const auto net = t.addColumn("NETTUTAR", ColumnType::Float64);
    const auto tax = t.addColumn("VERGI", ColumnType::Float64);
    for (int i = 0; i < count; ++i) {
        const auto r = t.appendRow();
        t.setInteger(r, idno, first + i);
        t.setNumber(r, net, 100);
        t.setNumber(r, tax, 20);
        t.setNumber(r, amount, 120);
        t.setText(r, note, std::string(300, 'x'));
        // ALANNOTU is left empty so the width check also covers a note column that has no content
        // to size by.
        t.setText(r, other, "");
    }
    // The encoded table is wrapped as the only element of a JSON "result" array and sent back as
    // an HTTP response.
    return test::ScriptedServer::http("{\"result\":[" + wire::encodeTable(t) + "]}");
}

} // namespace

class PreviousOrdersTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void onlyTheNewestLoadIsShown() {
        // The first load's server answers late, after the second load's has been shown.
        test::ScriptedServer slow([](const std::string &) {
            // The 400 ms delay makes this answer arrive after the fast server's answer has already
            // been shown.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            return orders(100, 1);
        });
        test::ScriptedServer fast([](const std::string &) { return orders(200, 3); });
        QStringList errors;
        // The page's context starts out pointed at the slow server, and errors collects what the
        // context reports, which must stay empty.
        test::PageSurroundings s(test::loopbackContext(slow.port(), slow.port(), &errors),
                                 TSonucBilgisi{}, "");
        test::MessageBoxAnswerer answerer;
        auto *page = new PreviousOrdersPage(s.context());
        s.pages.addTab(page, QStringLiteral("Önceki Siparişler"));
        s.pages.resize(1200, 600);
        s.pages.show();

        // The first load goes to the slow server. Repointing to the fast server and showing the
        // tab again starts a second load while the first is still waiting.
        page->shown();
        s.pointAt(fast.port());
        page->shown();
        // The grid stays disabled while a load runs.
        QVERIFY(!page->grid()->isEnabled());
        // QTRY polls until the fast server's three rows (IDNO 200 to 202) appear.
        QTRY_COMPARE(page->grid()->model()->rowCount(), 3);
        QVERIFY(page->grid()->isEnabled());
        // After 600 ms the slow server's 400 ms answer has arrived. Still seeing three rows with
        // first IDNO 200 shows that the single row 100 was dropped.
        QTest::qWait(600); // the late answer has come and gone
        QCOMPARE(page->grid()->model()->rowCount(), 3);
        QCOMPARE(page->grid()
                     ->model()
                     ->data(page->grid()->model()->index(0, page->grid()->columnOfKey("IDNO")))
                     .toString(),
                 QStringLiteral("200"));
        QVERIFY(page->grid()->isEnabled());
        // The dropped answer must not leave the grid disabled or with its updates suspended.
        QVERIFY(!page->grid()->updatesSuspended());
        for (const char *note : {"VERENINNOTU", "ALANNOTU"})
            QCOMPARE(page->grid()->view()->horizontalHeader()->sectionSize(
                         page->grid()->columnOfKey(note)),
                     PreviousOrdersPage::kNoteWidth);
        // No message box may have been raised during either load.
        QVERIFY2(answerer.texts().isEmpty(), qPrintable(answerer.texts().join(" | ")));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(" | ")));
    }
};

QTEST_MAIN(PreviousOrdersTest)
#include "previousorders_test.moc"
