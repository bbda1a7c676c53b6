/*
 * Builds the DataTables and matching GridColumns lists that the grid tests and the benchmark
 * share. partsTable fills six hand-written rows cell by cell after appendRow, leaving a cell null
 * by skipping its setter, and partsColumns lists those fields plus one absent from the table and a
 * drawn price block. bigTable and wideTable instead fill whole TableColumn vectors, one value and
 * one null flag per row, and hand each to adoptColumn with the row count. bigTable draws from a
 * fixed seed, while wideTable derives each value from its row and column so a read-back can be
 * checked exactly.
 */
#pragma once

// Tables and column lists shared by the grid tests and the grid benchmark.

#include "server/datatable.h"
#include "widgets/gridcolumn.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace gridtest {

using varnel::ColumnDisplay;
using varnel::ColumnType;
using varnel::DataTable;

// Six parts; std::nullopt cells are null.
struct Part {
    std::optional<int> durum;
    std::string adi;
    std::optional<std::string> marka;
    std::optional<double> kalan;
    // Always set, so these columns never hold nulls.
    int resim, y, k;
    std::optional<double> tarih;
    std::optional<std::int64_t> adet;
};

inline std::shared_ptr<DataTable> partsTable() {
    const std::vector<Part> parts = {
        {1, "Fren Balatası", "Bosch", 5.0, 1, 1, 0, 45000.0, 10},
        {6, "Çamurluk", "Valeo", std::nullopt, 0, 0, 1, 45001.0, 3},
        {0, "Cam Sileceği", "Bosch", 12.5, 1, 0, 0, 45002.0, 7},
        {2, "Dingil", "Mahle", -1.0, 0, 1, 1, std::nullopt, 2},
        {std::nullopt, "ışık Grubu", std::nullopt, std::nullopt, 0, 0, 0, 45003.0, std::nullopt},
        {3, "İç Ayna", "Valeo", 12.5, 1, 0, 0, 45004.0, 4},
    };
    auto table = std::make_shared<DataTable>();
    // addColumn returns the column index the setters below take.
    const auto durum = table->addColumn("DURUM", ColumnType::Int32);
    const auto adi = table->addColumn("ADI", ColumnType::String);
    const auto marka = table->addColumn("MARKA", ColumnType::String);
    const auto kalan = table->addColumn("KALAN", ColumnType::Float64);
    const auto resim = table->addColumn("RESIM", ColumnType::Int32);
    const auto y = table->addColumn("Y", ColumnType::Int32);
    const auto k = table->addColumn("K", ColumnType::Int32);
    const auto tarih = table->addColumn("TARIH", ColumnType::Date);
    const auto adet = table->addColumn("ADET", ColumnType::Int64);
    for (const Part &p : parts) {
        // Rows are appended in the order listed above.
        const auto row = table->appendRow();
        if (p.durum)
            table->setInteger(row, durum, *p.durum);
        table->setText(row, adi, p.adi);
        if (p.marka)
            table->setText(row, marka, *p.marka);
        if (p.kalan)
            table->setNumber(row, kalan, *p.kalan);
        table->setInteger(row, resim, p.resim);
        table->setInteger(row, y, p.y);
        table->setInteger(row, k, p.k);
        if (p.tarih)
            table->setNumber(row, tarih, *p.tarih);
        if (p.adet)
            table->setInteger(row, adet, *p.adet);
    }
    return table;
}

// Model columns: DURUM 0, ADI 1, MARKA 2, KALAN 3, RESIM 4, Y 5, K 6, TARIH 7, ADET 8,
// STOKNO 9 (not in the table), price block 10 (drawn).
inline varnel::GridColumns partsColumns() {
    using D = ColumnDisplay;
    return {
        {"DURUM", "Durum", 1, true, true, D::StatusIcon},
        {"ADI", "Açıklama", 3, true, true, D::Text},
        {"MARKA", "Marka", 2, true, true, D::Text},
        {"KALAN", "", 1, true, false, D::Number},
        {"RESIM", "Resim", 1, true, true, D::PictureIcon},
        {"Y", "Yeni", 1, true, true, D::NewIcon},
        {"K", "Kampanyalı", 1, true, true, D::CampaignIcon},
        {"TARIH", "Tarih", 2, true, true, D::Text},
        {"ADET", "Adet", 1, false, true, D::Number},
        {"STOKNO", "", 1, false, false, D::Number},
        {"", "Fiyat Bilgisi", 2, true, true, D::PriceBlock},
    };
}

// `rows` parts with random values; one KALAN in ten is null.
inline std::shared_ptr<DataTable> bigTable(std::size_t rows) {
    // A fixed seed repeats the engine's sequence on every run. The distributions' results are not
    // fixed by the standard and can differ between standard libraries.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> amount(-50.0, 5000.0);
    std::uniform_int_distribution<int> status(0, 6), brand(0, 19), tenth(0, 9);
    // Each column fills just the vector its type uses plus nulls, one entry per row, so every
    // filled vector handed to adoptColumn holds rows entries.
    varnel::TableColumn durum{"DURUM", ColumnType::Int32, {}, {}, {}, {}};
    varnel::TableColumn adi{"ADI", ColumnType::String, {}, {}, {}, {}};
    varnel::TableColumn marka{"MARKA", ColumnType::String, {}, {}, {}, {}};
    varnel::TableColumn kalan{"KALAN", ColumnType::Float64, {}, {}, {}, {}};
    varnel::TableColumn fiyat{"FIYAT", ColumnType::Float64, {}, {}, {}, {}};
    for (std::size_t r = 0; r < rows; ++r) {
        durum.ints.push_back(status(random));
        durum.nulls.push_back(0);
        // Draws straight from the engine, giving numbers 0 to 999999.
        adi.texts.push_back("Parça " + std::to_string(random() % 1000000));
        adi.nulls.push_back(0);
        marka.texts.push_back("Marka " + std::to_string(brand(random)));
        marka.nulls.push_back(0);
        // A null KALAN still gets a placeholder 0.0 so reals and nulls stay aligned by row. The
        // amount draw is skipped for it, so later values shift with the null pattern.
        const bool null = tenth(random) == 0;
        kalan.reals.push_back(null ? 0.0 : amount(random));
        kalan.nulls.push_back(null);
        fiyat.reals.push_back(amount(random));
        fiyat.nulls.push_back(0);
    }
    auto table = std::make_shared<DataTable>();
    // Moves each column into the table in DURUM, ADI, MARKA, KALAN, FIYAT order.
    for (auto *c : {&durum, &adi, &marka, &kalan, &fiyat})
        table->adoptColumn(std::move(*c), rows);
    return table;
}

inline varnel::GridColumns bigColumns() {
    using D = ColumnDisplay;
    return {
        {"DURUM", "Durum", 1, true, true, D::StatusIcon},
        {"ADI", "Açıklama", 3, true, true, D::Text},
        {"MARKA", "Marka", 2, true, true, D::Text},
        {"KALAN", "Kalan", 1, true, true, D::Number},
        {"FIYAT", "Fiyat", 2, true, true, D::Number},
    };
}

// `rows` × `columns` of Int64, Float64, String and Date in turn, no nulls; cell (r, c) holds a
// value made from r and c, so that a read-back can tell where it came from.
inline std::shared_ptr<DataTable> wideTable(int rows, int columns) {
    // Column c takes kinds[c % 4], so S0, S4 … are Int64, S1, S5 … Float64, S2, S6 … String and
    // S3, S7 … Date.
    constexpr ColumnType kinds[] = {ColumnType::Int64, ColumnType::Float64, ColumnType::String,
                                    ColumnType::Date};
    auto table = std::make_shared<DataTable>();
    for (int c = 0; c < columns; ++c) {
        varnel::TableColumn column{"S" + std::to_string(c), kinds[c % 4], {}, {}, {}, {}};
        for (int r = 0; r < rows; ++r) {
            switch (column.type) {
            case ColumnType::Int64:
                // The 64-bit cast keeps r × columns from overflowing int for large tables; with 30
                // columns, row 4999, column 0 holds 149970.
                column.ints.push_back(std::int64_t(r) * columns + c);
                break;
            case ColumnType::String:
                column.texts.push_back("Parça " + std::to_string(r * columns + c));
                break;
            case ColumnType::Date:
                // Date cells carry only the row: 45000 for row 0.
                column.reals.push_back(45000 + r);
                break;
            default:
                // Reached only for Float64, where c % 4 is 1. Column 1 of row 0 holds 0.25 and
                // column 5 of row 2 holds 3.25.
                column.reals.push_back(r + c / 4.0);
                break;
            }
            column.nulls.push_back(0);
        }
        table->adoptColumn(std::move(column), std::size_t(rows));
    }
    return table;
}

// The fields of wideTable as shown text columns, captioned by their field names.
inline varnel::GridColumns wideColumns(int columns) {
    // Every caption is left empty and every column is shown with weight 1; the export test expects
    // the header cells to read as the field names S0, S1 ….
    varnel::GridColumns result;
    for (int c = 0; c < columns; ++c)
        result.append(
            {QStringLiteral("S%1").arg(c), QString(), 1, true, true, ColumnDisplay::Text});
    return result;
}

} // namespace gridtest
