// From "Enter" in the main window's search box to the first paint of the grid with the answer,
// through the real window against the real server on loopback and the store at
// $VARNEL_BENCH_DB (scripts/bench makes a 1,000,000-part one); beside the bare StokAraGetir
// round trip of the same text in the same run. Then the paint time of the grid while
// scrolling through the largest answer.

#include "windowbench.h"

#include "catalogue/stocklistpage.h"
#include "widgets/datagrid.h"

#include <QToolButton>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <ctime>
#include <cstdlib>

using namespace varnel;
using namespace varnel::bench;

namespace {

constexpr int kRuns = 9;
constexpr qint64 kGiveUpMs = 120000;
constexpr double kFrameMs = 16.0;

// Texts chosen on the 1,000,000-part demo store for answers of about 50, 500 and 5,000 rows.
const char *const kTexts[] = {"TERMOSTAT KEMRA 1.6 16V", "TERMOSTAT BORENA", "SOL ALVERA"};

// The search's background call: StokAraGetir for `text` with the window's session.
double bareSearch(MainWindow &window, const std::string &text, std::size_t &rows) {
    return bareCall(window, [&](TServerMethods1Client &client) {
        rows = client.StokAraGetir(text, window.session()).rowCount();
    });
}

// CPU time of the calling thread.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct WindowRun {
    double keyReturned = -1; // the synchronous start of the search is done
    double uiCpuWaiting = -1; // UI-thread CPU time from Enter to the answer (start, repaints while busy)
    double resetBegin = -1;  // the answer is on the UI thread: the model reset begins
    double resetEnd = -1;
    double uiDone = -1;      // the rest of the UI-thread continuation (sort, caption, layout) is done
    double paintStart = -1;
    double end = -1;         // the event-loop pass that painted the rows has returned
    int rows = -1;
};

WindowRun searchInWindow(MainWindow &window, const QString &text) {
    StockListPage *page = window.page<StockListPage>();
    DataGridModel *model = page->grid()->model();
    QWidget *viewport = page->grid()->view()->viewport();

    // From an empty, painted grid, as after "Temizle".
    window.findChild<QToolButton *>(QStringLiteral("clearButton"))->click();
    settle();
    window.searchBox()->setText(text);
    settle();

    QElapsedTimer clock;
    auto run = std::make_shared<WindowRun>();
    PaintWatch watch(clock, false); // armed once the model holds the answer
    viewport->installEventFilter(&watch);
    double cpuAtKey = 0;
    const auto aboutToReset = QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, [&] {
        if (run->resetBegin >= 0)
            return;
        run->resetBegin = msSince(clock);
        run->uiCpuWaiting = threadCpuMs() - cpuAtKey;
    });
    const auto reset = QObject::connect(model, &QAbstractItemModel::modelReset, [&, run] {
        if (watch.armed || model->rowCount() == 0)
            return;
        run->resetEnd = msSince(clock);
        run->rows = model->rowCount();
        watch.armed = true;
        // Runs when the continuation has returned to the event loop.
        const QElapsedTimer *at = &clock;
        QMetaObject::invokeMethod(
            qApp, [run, at] { if (run->end < 0) run->uiDone = msSince(*at); }, Qt::QueuedConnection);
    });

    cpuAtKey = threadCpuMs();
    clock.start();
    QTest::keyClick(window.searchBox(), Qt::Key_Return);
    run->keyReturned = msSince(clock);
    while (watch.paintStart < 0) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (clock.elapsed() > kGiveUpMs) {
            std::fprintf(stderr, "no painted answer for \"%s\" after %lld ms\n",
                         qPrintable(text), static_cast<long long>(kGiveUpMs));
            std::exit(1);
        }
    }
    run->end = msSince(clock);
    run->paintStart = watch.paintStart;
    QObject::disconnect(aboutToReset);
    QObject::disconnect(reset);
    viewport->removeEventFilter(&watch);
    settle();
    return *run;
}

struct ScrollResult {
    int step = 0;
    std::vector<double> paints; // wall time
    std::vector<double> work;   // the UI thread's CPU time in the same paint
    std::vector<int> firstRow;  // scroll position of each paint
};

// Every scroll step is followed by a synchronous paint of the whole viewport, timed.
ScrollResult scrollThrough(DataGrid *grid, int step) {
    QTableView *view = grid->view();
    QScrollBar *bar = view->verticalScrollBar();
    QWidget *viewport = view->viewport();
    bar->setValue(0);
    settle();
    ScrollResult result;
    result.step = step;
    for (int value = step;; value += step) {
        bar->setValue(std::min(value, bar->maximum()));
        result.firstRow.push_back(bar->value());
        QElapsedTimer clock;
        const double cpu = threadCpuMs();
        clock.start();
        viewport->repaint();
        result.paints.push_back(msSince(clock));
        result.work.push_back(threadCpuMs() - cpu);
        QApplication::processEvents();
        if (value >= bar->maximum())
            break;
    }
    return result;
}

// A paint far longer than its CPU time waited for the processor: the machine was busy.
void printScroll(const char *layout, const DataGrid *grid, const ScrollResult &r) {
    const auto slowest = std::max_element(r.paints.begin(), r.paints.end()) - r.paints.begin();
    const auto over = std::count_if(r.paints.begin(), r.paints.end(), [](double ms) { return ms >= kFrameMs; });
    std::printf("%-24s %3d rows %4d px %6zu %8.2f ms %8.2f ms %6d %8.2f ms %8.2f ms %5zu  %s\n", layout,
                r.step, grid->defaultRowHeight(), r.paints.size(), median(r.paints), r.paints[slowest],
                r.firstRow[slowest], r.work[slowest], *std::max_element(r.work.begin(), r.work.end()),
                static_cast<std::size_t>(over), over == 0 ? "met" : "not met");
}

} // namespace

int main(int argc, char **argv) {
    prepareProcess();
    QApplication app(argc, argv);
    applyVisualStyle(app);

    const QByteArray dbSetting = qgetenv("VARNEL_BENCH_DB");
    const std::string db = dbSetting.isEmpty() ? std::string("build/bench/store-1m.db") : dbSetting.toStdString();
    if (!QFileInfo::exists(QString::fromStdString(db))) {
        std::fprintf(stderr, "no store at %s: make one with appserver init-demo (scripts/bench does)\n", db.c_str());
        return 2;
    }
    const auto served = serveForClient(db);
    MainWindow window(served.app);
    if (!showSignedInWindow(window))
        return 1;

    DataGrid *grid = window.page<StockListPage>()->grid();
    std::printf("store %s; window %d×%d (narrowest %d px), grid viewport %d×%d; median of %d runs after "
                "one warm-up\n\n",
                db.c_str(), window.width(), window.height(), window.minimumSizeHint().width(),
                grid->view()->viewport()->width(), grid->view()->viewport()->height(), kRuns);

    struct Line {
        QString text;
        std::size_t bareRows = 0;
        int windowRows = 0;
        std::vector<double> bare, total, keyReturned, uiCpuWaiting, answer, reset, uiWork, toPaint, paint;
    };
    std::vector<Line> lines;
    for (const char *text : kTexts) {
        Line line;
        line.text = QString::fromLatin1(text);
        bareSearch(window, text, line.bareRows);
        searchInWindow(window, line.text);
        for (int run = 0; run < kRuns; ++run) {
            line.bare.push_back(bareSearch(window, text, line.bareRows));
            const WindowRun w = searchInWindow(window, line.text);
            line.windowRows = w.rows;
            line.total.push_back(w.end);
            line.keyReturned.push_back(w.keyReturned);
            line.uiCpuWaiting.push_back(w.uiCpuWaiting);
            line.answer.push_back(w.resetBegin);
            line.reset.push_back(w.resetEnd - w.resetBegin);
            line.uiWork.push_back(w.uiDone >= 0 ? w.uiDone - w.resetEnd : -1);
            line.toPaint.push_back(w.paintStart - (w.uiDone >= 0 ? w.uiDone : w.resetEnd));
            line.paint.push_back(w.end - w.paintStart);
        }
        if (line.windowRows < 0 || std::size_t(line.windowRows) != line.bareRows)
            std::fprintf(stderr, "\"%s\": the grid shows %d rows, the bare call gave %zu\n", text,
                         line.windowRows, line.bareRows);
        lines.push_back(std::move(line));
    }

    std::printf("%-26s %6s %6s %11s %11s %7s %12s  %s\n", "search text", "rows", "grid", "bare call",
                "window", "ratio", "1.5×bare+30", "goal");
    for (const Line &l : lines) {
        const double bare = median(l.bare), total = median(l.total), goal = 1.5 * bare + 30;
        std::printf("%-26s %6zu %6d %8.2f ms %8.2f ms %6.2f× %9.2f ms  %s\n",
                    ('"' + l.text + '"').toUtf8().constData(), l.bareRows, l.windowRows, bare, total,
                    total / bare, goal, total <= goal ? "met" : "not met");
    }
    std::printf("\nwhere the window time goes (medians, ms)\n");
    std::printf("%-26s %9s %9s %9s %9s %9s %9s %9s\n", "", "Enter", "UI CPU", "answer", "model", "rest of", "to paint", "paint");
    std::printf("%-26s %9s %9s %9s %9s %9s %9s %9s\n", "", "handled", "waiting", "on UI", "reset", "contin.", "start", "+flush");
    for (const Line &l : lines)
        std::printf("%-26s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f\n", ('"' + l.text + '"').toUtf8().constData(),
                    median(l.keyReturned), median(l.uiCpuWaiting), median(l.answer), median(l.reset),
                    median(l.uiWork), median(l.toPaint), median(l.paint));
    std::printf("Enter handled: the key event has returned (the search is started); UI CPU waiting: the UI\n"
                "thread's CPU time from Enter to the answer; answer on UI: from Enter to the model reset\n"
                "(background part and its return); rest of contin.: sort, caption, column layout.\n");

    // The largest answer is still in the grid.
    std::printf("\nscrolling through \"%s\" (%d rows): viewport repainted after every step\n",
                qPrintable(lines.back().text), grid->model()->rowCount());
    std::printf("%-24s %8s %7s %6s %11s %11s %6s %11s %11s %5s  %s\n", "layout", "step", "row", "paints",
                "median", "max", "at row", "its CPU", "max CPU", "≥16ms", "goal");
    const int pageRows = grid->view()->verticalScrollBar()->pageStep();
    printScroll("wide layout (1920 px)", grid, scrollThrough(grid, pageRows));
    printScroll("wide layout (1920 px)", grid, scrollThrough(grid, 3));
    // Narrow windows draw the price block instead of the four price columns. The window does
    // not get narrower than its minimum width, so the page is given the narrow layout directly.
    window.page<StockListPage>()->windowWidthChanged(1024);
    settle();
    const int narrowPageRows = grid->view()->verticalScrollBar()->pageStep();
    printScroll("narrow layout (1024 px)", grid, scrollThrough(grid, narrowPageRows));
    printScroll("narrow layout (1024 px)", grid, scrollThrough(grid, 3));

    served.server->stop();
    return 0;
}
