// The data grid on the 100,000-part table of the grid tests, and the Excel export of 5,000 rows
// × 30 columns, each against the time a user should wait at most (its goal). Every run ends
// with the goals met or missed; only --check-goals turns a missed goal into a failed run, so
// that a loaded machine can report without failing.

#include "gridtables.h"
#include "quietplatform.h"
#include "server/allocator.h"
#include "widgets/datagrid.h"
#include "widgets/datagridmodel.h"
#include "widgets/gridexport.h"
#include "widgets/gridheaderview.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace varnel;

namespace {

constexpr std::size_t kRows = 100'000;
constexpr int kExportRows = 5000, kExportColumns = 30;
enum BigColumn { DURUM, ADI, MARKA, KALAN, FIYAT };

const std::shared_ptr<DataTable> &partsTable() {
    static const auto table = gridtest::bigTable(kRows);
    return table;
}

const std::shared_ptr<DataTable> &noParts() {
    static const auto table = gridtest::bigTable(0);
    return table;
}

// Runs `prepare` untimed and `operation` timed in every iteration; the goal travels with the
// results as a counter, for the report and for the goal check at the end.
template <typename Prepare, typename Operation>
void timeEach(benchmark::State &state, double goalMs, Prepare prepare, Operation operation) {
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        prepare();
        const auto started = Clock::now();
        operation();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    }
    state.counters["goal_ms"] = goalMs;
}

QSet<QString> set(const QStringList &values) {
    return {values.cbegin(), values.cend()};
}

// --- the model on its own ---

void BM_ModelSetTableAndFirstScreen(benchmark::State &state) {
    std::unique_ptr<DataGridModel> model;
    int characters = 0;
    timeEach(
        state, 50,
        [&] {
            model = std::make_unique<DataGridModel>();
            model->setColumns(gridtest::bigColumns());
        },
        [&] {
            model->setTable(partsTable());
            for (int r = 0; r < 60; ++r)
                for (int c = 0; c < model->columnCount(); ++c) {
                    characters += model->index(r, c).data().toString().size();
                    characters += model->index(r, c).data(Qt::DecorationRole).isValid();
                }
        });
    benchmark::DoNotOptimize(characters);
}

void sortModel(benchmark::State &state, int column, Qt::SortOrder order) {
    DataGridModel model;
    model.setColumns(gridtest::bigColumns());
    model.setTable(partsTable());
    timeEach(
        state, 400, [&] { model.sort(-1); }, [&] { model.sort(column, order); });
}

void BM_ModelSortAmounts(benchmark::State &state) {
    sortModel(state, KALAN, Qt::DescendingOrder);
}
void BM_ModelSortTexts(benchmark::State &state) {
    sortModel(state, ADI, Qt::AscendingOrder);
}

// Two brands of twenty on the table sorted by name.
void BM_ModelFilterBrands(benchmark::State &state) {
    DataGridModel model;
    model.setColumns(gridtest::bigColumns());
    model.setTable(partsTable());
    model.sort(ADI, Qt::AscendingOrder);
    const QSet<QString> brands{QStringLiteral("Marka 3"), QStringLiteral("Marka 7")};
    timeEach(
        state, 400, [&] { model.clearColumnFilter(MARKA); },
        [&] { model.setColumnFilter(MARKA, brands); });
    if (model.rowCount() == 0)
        state.SkipWithError("the brand filter let no row through");
}

// The first 500 amounts the filter popup offers, on top of the brand filter; offering them is
// part of the time.
void BM_ModelFilterAmounts(benchmark::State &state) {
    DataGridModel model;
    model.setColumns(gridtest::bigColumns());
    model.setTable(partsTable());
    model.sort(ADI, Qt::AscendingOrder);
    model.setColumnFilter(MARKA, {QStringLiteral("Marka 3"), QStringLiteral("Marka 7")});
    timeEach(
        state, 400, [&] { model.clearColumnFilter(KALAN); },
        [&] { model.setColumnFilter(KALAN, set(model.distinctValues(KALAN, 500))); });
    if (model.rowCount() == 0)
        state.SkipWithError("the amount filter let no row through");
}

// --- the shown grid ---

// The grid of the grid test: shown at 1100 × 700 with a sum in the footer.
struct ShownGrid {
    DataGrid grid;
    bool exposed = false;

    ShownGrid() {
        grid.setColumns(gridtest::bigColumns());
        grid.setFooterSummary(QStringLiteral("FIYAT"), DataGrid::Summary::Sum);
        grid.resize(1100, 700);
        grid.show();
        exposed = QTest::qWaitForWindowExposed(&grid);
    }
};

// Pending paints of the previous iteration run untimed, so that each starts from a quiet grid.
void drainEvents() {
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

void BM_GridSetTable(benchmark::State &state) {
    ShownGrid shown;
    if (!shown.exposed)
        return state.SkipWithError("the grid was not exposed");
    timeEach(
        state, 50,
        [&] {
            shown.grid.setTable(noParts());
            drainEvents();
        },
        [&] { shown.grid.setTable(partsTable()); });
}

void BM_GridFitColumns(benchmark::State &state) {
    ShownGrid shown;
    if (!shown.exposed)
        return state.SkipWithError("the grid was not exposed");
    timeEach(
        state, 50,
        [&] {
            shown.grid.setTable(partsTable());
            drainEvents();
        },
        [&] { shown.grid.applyWeightedLayout(1000); }); // narrow: fit to contents
}

// The first paint after a new table and its fitted columns.
void BM_GridFirstPaint(benchmark::State &state) {
    ShownGrid shown;
    if (!shown.exposed)
        return state.SkipWithError("the grid was not exposed");
    QImage painted;
    timeEach(
        state, 200,
        [&] {
            drainEvents();
            shown.grid.setTable(partsTable());
            shown.grid.applyWeightedLayout(1000);
        },
        [&] { painted = shown.grid.view()->viewport()->grab().toImage(); });
    if (painted.isNull())
        state.SkipWithError("nothing was painted");
}

void BM_GridHeaderSort(benchmark::State &state) {
    ShownGrid shown;
    if (!shown.exposed)
        return state.SkipWithError("the grid was not exposed");
    shown.grid.setTable(partsTable());
    timeEach(
        state, 400,
        [&] {
            shown.grid.header()->setSortIndicator(-1, Qt::AscendingOrder);
            drainEvents();
        },
        [&] { shown.grid.header()->setSortIndicator(KALAN, Qt::DescendingOrder); });
}

// --- the Excel export ---

void BM_ExportXlsx(benchmark::State &state) {
    DataGrid grid;
    grid.setColumns(gridtest::wideColumns(kExportColumns));
    grid.setTable(gridtest::wideTable(kExportRows, kExportColumns));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("büyük.xlsx"));
    qint64 bytes = 0;
    try {
        timeEach(
            state, 1000, [&] { QFile::remove(path); }, [&] { saveGridAsXlsx(grid, path); });
        bytes = QFileInfo(path).size();
    } catch (const std::runtime_error &error) {
        return state.SkipWithError(error.what());
    }
    state.counters["bytes"] = double(bytes);
}

} // namespace

BENCHMARK(BM_ModelSetTableAndFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelSortAmounts)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelSortTexts)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelFilterBrands)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelFilterAmounts)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridSetTable)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridFitColumns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridHeaderSort)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportXlsx)->UseManualTime()->Unit(benchmark::kMillisecond);

namespace {

// The console report, then every benchmark against its goal: the median when there are
// repetitions, else the one run. A run that failed counts as a missed goal.
class GoalReporter : public benchmark::ConsoleReporter {
  public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const bool judged = run.run_type == Run::RT_Aggregate
                                    ? run.aggregate_name == "median"
                                    : run.repetitions <= 1 || run.error_occurred;
            if (!judged)
                continue;
            const auto goal = run.counters.find("goal_ms");
            Verdict verdict{run.run_name.function_name, 0, 0, !run.error_occurred};
            if (goal != run.counters.end()) {
                verdict.goalMs = goal->second.value;
                verdict.ms = run.GetAdjustedRealTime() * 1e3 /
                             benchmark::GetTimeUnitMultiplier(run.time_unit);
                verdict.met = verdict.met && verdict.ms <= verdict.goalMs;
            }
            m_verdicts.push_back(verdict);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::ostream &out = GetOutputStream();
        out << "\nGoals (median of the repetitions, else the one run):\n";
        char line[160];
        for (const Verdict &v : m_verdicts) {
            if (v.goalMs > 0)
                std::snprintf(line, sizeof line, "  %-32s %9.2f ms   goal %5.0f ms: %s\n",
                              v.name.c_str(), v.ms, v.goalMs, v.met ? "met" : "missed");
            else
                std::snprintf(line, sizeof line, "  %-32s failed, counted as missed\n",
                              v.name.c_str());
            out << line;
        }
        out << met() << " of " << m_verdicts.size() << " goals met" << std::endl;
    }

    bool anyMissed() const { return met() != int(m_verdicts.size()); }

  private:
    struct Verdict {
        std::string name;
        double ms, goalMs;
        bool met;
    };

    int met() const {
        int n = 0;
        for (const Verdict &v : m_verdicts)
            n += v.met;
        return n;
    }

    std::vector<Verdict> m_verdicts;
};

} // namespace

int main(int argc, char **argv) {
    bool checkGoals = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--check-goals")
            checkGoals = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;

    keepLargeBlocksInHeap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::quietPlatformNotes();
    QApplication app(argc, argv);

    GoalReporter reporter(isatty(STDOUT_FILENO) ? GoalReporter::OO_ColorTabular
                                                : GoalReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return checkGoals && reporter.anyMissed() ? 1 : 0;
}
