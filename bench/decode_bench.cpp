// Decoding a stock search answer of 5,000 and 62,000 rows × 30 columns: parsing the same bytes
// only, the decode through a JSON tree, and the decode straight into the columns.

#include "json.h"
#include "methodcall.h"
#include "stockpacket.h"
#include "tableanswer.h"

#include <benchmark/benchmark.h>
#include <boost/json/parse.hpp>

#include <algorithm>
#include <map>
#include <vector>

using namespace varnel;

namespace {

// The answer text for a row count, with spare capacity as the connection delivers it.
std::string &answer(std::int64_t rows) {
    static std::map<std::int64_t, std::string> texts;
    std::string &text = texts[rows];
    if (text.empty()) {
        text = bench::stockAnswer(int(rows));
        text.reserve(text.size() + 64);
    }
    return text;
}

const MethodSpec &stockSearch() { return *methods::find("StokAraGetir"); }

void done(benchmark::State &state, const std::string &text) {
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
    state.counters["json_MB"] = double(text.size()) / 1e6;
}

void BM_ParseOnly(benchmark::State &state) {
    const std::string &text = answer(state.range(0));
    for (auto _ : state) {
        boost::json::error_code ec;
        auto value = boost::json::parse(text, ec);
        benchmark::DoNotOptimize(value);
    }
    done(state, text);
}

void BM_ExactParse(benchmark::State &state) {
    const std::string &text = answer(state.range(0));
    for (auto _ : state) {
        auto value = json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    done(state, text);
}

// As every answer was read before: the tree, its "result" array, the table from the tree.
void BM_DecodeThroughTree(benchmark::State &state) {
    const std::string &text = answer(state.range(0));
    for (auto _ : state) {
        const boost::json::array results = call::readAnswer(stockSearch(), {200, text});
        DataTable table = call::read<DataTable>(results.at(0));
        benchmark::DoNotOptimize(table);
    }
    done(state, text);
}

void BM_DecodeStraight(benchmark::State &state) {
    std::string &text = answer(state.range(0));
    for (auto _ : state) {
        DataTable table = wire::decodeTableAnswer(text);
        benchmark::DoNotOptimize(table);
    }
    done(state, text);
}

} // namespace

// Other work on a shared machine only ever adds time, so the fastest repetition is reported
// beside the median; run with --benchmark_enable_random_interleaving so drifts hit all alike.
double fastest(const std::vector<double> &times) {
    return *std::min_element(times.begin(), times.end());
}

#define DECODE_BENCHMARK(name)                                                                  \
    BENCHMARK(name)->Arg(5000)->Arg(62000)->Unit(benchmark::kMillisecond)->ComputeStatistics(   \
        "min", fastest)

DECODE_BENCHMARK(BM_ParseOnly);
DECODE_BENCHMARK(BM_ExactParse);
DECODE_BENCHMARK(BM_DecodeThroughTree);
DECODE_BENCHMARK(BM_DecodeStraight);
