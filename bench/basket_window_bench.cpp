// From the "Sepet" tab being chosen to the first paint of a 500-line basket, through the real
// main window against the real server on loopback; beside the bare SepetVer2 round trip and
// decode in the same run.

#include "windowbench.h"

#include "catalogue/stocklistpage.h"
#include "ordering/basketpage.h"
#include "widgets/datagrid.h"
#include "widgets/pagetabs.h"

#include <QTableView>
#include <QTemporaryDir>

using namespace varnel;
using namespace varnel::bench;

namespace {

// The basket load's call: SepetVer2 for the signed-in customer.
double bareLoad(MainWindow &window, std::size_t &rows) {
    return bareCall(window, [&](TServerMethods1Client &client) {
        rows = client.SepetVer2(window.session().FCARINO).rowCount();
    });
}

constexpr int kLines = 500;
constexpr int kRuns = 11;

struct WindowRun {
    double shown = -1; // the tab switch returned: basket, delivery and cargo lists loaded
    double end = -1;   // the event-loop pass that painted the rows has returned
    int rows = -1;
};

WindowRun showBasket(MainWindow &window) {
    PageTabs *tabs = window.pages();
    BasketPage *page = window.page<BasketPage>();
    tabs->setCurrentIndex(0);
    settle();
    QElapsedTimer clock;
    PaintWatch watch(clock, true);
    page->grid()->view()->viewport()->installEventFilter(&watch);
    WindowRun run;
    clock.start();
    tabs->setCurrentWidget(page);
    run.shown = msSince(clock);
    while (watch.paintStart < 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    run.end = msSince(clock);
    run.rows = page->grid()->model()->rowCount();
    page->grid()->view()->viewport()->removeEventFilter(&watch);
    settle();
    return run;
}

} // namespace

int main(int argc, char **argv) {
    prepareProcess();
    QApplication app(argc, argv);
    applyVisualStyle(app);

    QTemporaryDir folder;
    const std::string db = (folder.path() + "/basket.db").toStdString();
    store::createDemoDatabase(db, 2000, 1);
    {
        auto stores = store::openStores(db);
        const TSonucBilgisi dealer = stores->accounts.workstationAccount("DEMO-BAYI").value().session;
        store::BasketLineValues v;
        v.quantity = 2;
        v.unitPrice = 123.45;
        v.vatRate = 20;
        v.discounts = {10, 5, 0, 0};
        v.placedBy = dealer.FSirano;
        for (int part = 1; part <= kLines; ++part)
            if (!stores->basket.add(dealer.FCARINO, part, "", "", v, 0))
                return 1;
    }
    const auto served = serveForClient(db);
    MainWindow window(served.app);
    if (!showSignedInWindow(window))
        return 1;

    std::size_t bareRows = 0;
    bareLoad(window, bareRows);
    showBasket(window);
    std::vector<double> bare, shown, total;
    int rows = 0;
    for (int run = 0; run < kRuns; ++run) {
        bare.push_back(bareLoad(window, bareRows));
        const WindowRun w = showBasket(window);
        shown.push_back(w.shown);
        total.push_back(w.end);
        rows = w.rows;
    }
    const double b = median(bare), t = median(total), goal = 1.5 * b + 30;
    std::printf("basket of %zu lines (grid %d rows), median of %d runs after one warm-up\n", bareRows, rows, kRuns);
    std::printf("bare SepetVer2 call and decode: %.2f ms\n", b);
    std::printf("\"Sepet\" chosen → rows painted: %.2f ms (of which the tab switch with its three calls: %.2f ms)\n",
                t, median(shown));
    std::printf("ratio %.2f×; goal 1.5 × bare + 30 = %.2f ms: %s\n", t / b, goal, t <= goal ? "met" : "not met");
    served.server->stop();
    return 0;
}
