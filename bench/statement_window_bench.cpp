// From the "Cari Ekstre" tab being chosen to the painted rows of a 5,000-movement statement,
// through the real main window against the real server on loopback; beside the same call
// without the window (CariEkstreVer, decode, running balance) plus one repaint of the rows.

#include "windowbench.h"

#include "account/statement.h"
#include "account/statementpage.h"
#include "widgets/datagrid.h"
#include "widgets/pagetabs.h"

#include <QTableView>
#include <QTemporaryDir>

using namespace varnel;
using namespace varnel::bench;

namespace {

constexpr std::size_t kMovements = 5000;
constexpr int kRuns = 11;

double bareLoad(MainWindow &window, std::size_t &rows) {
    return bareCall(window, [&](TServerMethods1Client &client) {
        DataTable statement = client.CariEkstreVer(window.session().FCARINO);
        writeRunningBalance(statement);
        rows = statement.rowCount();
    });
}

// One synchronous repaint of the rows already shown.
double repaintOnly(StatementPage *page) {
    QElapsedTimer clock;
    clock.start();
    page->grid()->view()->viewport()->repaint();
    return msSince(clock);
}

double showStatement(MainWindow &window, int &rows) {
    PageTabs *tabs = window.pages();
    auto *page = window.page<StatementPage>();
    tabs->setCurrentIndex(0);
    settle();
    QElapsedTimer clock;
    PaintWatch watch(clock, false);
    // Only the paint after the answer is in counts: the tab shows its empty grid first.
    const auto armed =
        QObject::connect(page, &StatementPage::loaded, page, [&] { watch.armed = true; });
    page->grid()->view()->viewport()->installEventFilter(&watch);
    clock.start();
    tabs->setCurrentWidget(page);
    while (watch.paintStart < 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double end = msSince(clock);
    rows = page->grid()->model()->rowCount();
    page->grid()->view()->viewport()->removeEventFilter(&watch);
    QObject::disconnect(armed);
    settle();
    return end;
}

} // namespace

int main(int argc, char **argv) {
    prepareProcess();
    QApplication app(argc, argv);
    applyVisualStyle(app);

    QTemporaryDir folder;
    const std::string db = (folder.path() + "/statement.db").toStdString();
    store::DemoStatement statement;
    statement.customer = 1; // the demo dealer BAYI's customer
    statement.movements = kMovements;
    store::createDemoDatabase(db, 2000, 1, statement);
    const auto served = serveForClient(db);
    MainWindow window(served.app);
    if (!showSignedInWindow(window))
        return 1;
    const int width = qEnvironmentVariableIntValue("VARNEL_BENCH_WIDTH");
    if (width > 0)
        window.resize(width, 768);

    std::size_t bareRows = 0;
    int rows = 0;
    bareLoad(window, bareRows);
    showStatement(window, rows);
    std::vector<double> bare, repaint, shown;
    for (int run = 0; run < kRuns; ++run) {
        bare.push_back(bareLoad(window, bareRows));
        shown.push_back(showStatement(window, rows));
        repaint.push_back(repaintOnly(window.page<StatementPage>()));
    }
    const double b = median(bare), p = median(repaint), s = median(shown), goal = 2 * (b + p);
    std::printf("statement of %zu movements (grid %d rows), window %dx%d, median of %d runs after "
                "one warm-up\n",
                bareRows, rows, window.width(), window.height(), kRuns);
    std::printf("CariEkstreVer call, decode and running balance: %.2f ms; one repaint of the rows: "
                "%.2f ms\n",
                b, p);
    std::printf("\"Cari Ekstre\" chosen → rows painted: %.2f ms\n", s);
    std::printf("ratio %.2f× of call + repaint; goal 2 × (call + repaint) = %.2f ms: %s\n",
                s / (b + p), goal, s <= goal ? "met" : "not met");
    // A picture of the tab as measured, to look at the layout at this width.
    if (const QString shot = qEnvironmentVariable("VARNEL_BENCH_SHOT"); !shot.isEmpty())
        window.grab().save(shot);
    served.server->stop();
    return 0;
}
