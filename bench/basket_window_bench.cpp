// From the "Sepet" tab being chosen to the first paint of a 500-line basket, through the real
// main window against the real server on loopback; beside the bare SepetVer2 round trip and
// decode in the same run.

#include "windowbench.h"

#include "app/visualstyle.h"
#include "ordering/basketpage.h"
#include "server/allocator.h"
#include "server/servermethods1client.h"
#include "widgets/datagrid.h"

#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

using namespace varnel;
using namespace varnel::bench;

namespace {

constexpr int kLines = 500;
constexpr int kRuns = 11;

// The same call as the basket load: a fresh copy of the window's connection, opened, asked,
// decoded into the table, closed.
double bareLoad(TForm1 &window, std::size_t &rows) {
    QElapsedTimer clock;
    clock.start();
    const auto connection = window.bagc().copy();
    if (!BaglantiAc(*connection, 0)) {
        std::fprintf(stderr, "cannot connect to the server\n");
        std::exit(1);
    }
    const DataTable table = TServerMethods1Client(*connection).SepetVer2(window.sbilgi().FCARINO);
    connection->close();
    rows = table.rowCount();
    return msSince(clock);
}

// Notes when the viewport starts its first paint after the switch.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(const QElapsedTimer &clock) : m_clock(clock) {}
    double paintStart = -1;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint && paintStart < 0)
            paintStart = msSince(m_clock);
        return false;
    }

private:
    const QElapsedTimer &m_clock;
};

struct WindowRun {
    double shown = -1; // the tab switch returned: basket, delivery and cargo lists loaded
    double end = -1;   // the event-loop pass that painted the rows has returned
    int rows = -1;
};

WindowRun showBasket(TForm1 &window) {
    QTabWidget *tabs = window.sPageControl1();
    BasketPage *page = window.basketPage();
    tabs->setCurrentIndex(0);
    settle();
    QElapsedTimer clock;
    PaintWatch watch(clock);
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    quietPlatformNotes();
    keepLargeBlocksInHeap();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    applyVisualStyle(app);

    QTemporaryDir folder;
    const std::string db = (folder.path() + "/basket.db").toStdString();
    store::createDemoDatabase(db, 2000, 1);
    {
        auto store = store::openSqliteStore(db);
        const TSonucBilgisi dealer = store->workstationAccount("DEMO-BAYI").value();
        store::BasketLineValues v;
        v.quantity = 2;
        v.unitPrice = 123.45;
        v.vatRate = 20;
        v.discounts = {10, 5, 0, 0};
        v.placedBy = dealer.FSirano;
        for (int part = 1; part <= kLines; ++part)
            if (!store->addBasketLine(dealer, dealer.FCARINO, part, "", "", v, 0))
                return 1;
    }
    const auto server = serveForClient(db);
    TForm1 window;
    if (!signIn(window))
        return 1;
    window.resize(1920, 1040);
    window.show();
    settle();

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
    server->stop();
    return 0;
}
