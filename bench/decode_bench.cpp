// Decoding a 5,000-row × 30-column stock packet, beside parsing the same bytes only.

#include "json.h"
#include "wirecodec.h"

#include <benchmark/benchmark.h>
#include <boost/json/parse.hpp>

using namespace varnel;

namespace {

const std::string &stockPacket() {
    static const std::string text = [] {
        DataTable table;
        std::vector<std::size_t> ints, reals, texts;
        for (int c = 0; c < 30; ++c) {
            const std::string name = "KOLON" + std::to_string(c);
            if (c % 3 == 0)
                ints.push_back(table.addColumn(name, ColumnType::Int32));
            else if (c % 3 == 1)
                reals.push_back(table.addColumn(name, ColumnType::Float64));
            else
                texts.push_back(table.addColumn(name, ColumnType::String));
        }
        for (int r = 0; r < 5000; ++r) {
            const std::size_t row = table.appendRow();
            for (std::size_t c : ints)
                table.setInteger(row, c, r * 7 + std::int64_t(c));
            for (std::size_t c : reals)
                table.setNumber(row, c, 1234.5 + r * 0.37 + double(c) / 100.0);
            for (std::size_t c : texts)
                table.setText(row, c, "FREN BALATASI ÖN " + std::to_string(r * 31 + c));
        }
        return wire::encodeTable(table);
    }();
    return text;
}

void BM_ParseOnly(benchmark::State &state) {
    const std::string &text = stockPacket();
    for (auto _ : state) {
        boost::json::error_code ec;
        auto value = boost::json::parse(text, ec);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

void BM_DecodeStockPacket(benchmark::State &state) {
    const std::string &text = stockPacket();
    for (auto _ : state) {
        DataTable table = wire::decodeTable(json::parse(text));
        benchmark::DoNotOptimize(table);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeStockPacket)->Unit(benchmark::kMillisecond);

namespace {
void BM_ExactParse(benchmark::State &state) {
    const std::string &text = stockPacket();
    for (auto _ : state) {
        auto value = json::parse(text);
        benchmark::DoNotOptimize(value);
    }
}
void BM_TableFromTree(benchmark::State &state) {
    const auto tree = json::parse(stockPacket());
    for (auto _ : state) {
        DataTable table = wire::decodeTable(tree);
        benchmark::DoNotOptimize(table);
    }
}
} // namespace
BENCHMARK(BM_ExactParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableFromTree)->Unit(benchmark::kMillisecond);
