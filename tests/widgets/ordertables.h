/*
 * Builds the nine-row table and the six grid columns that the row order and grouping tests share.
 * table() fills a data table with five typed columns, and columns() says how a grid shows them.
 * Col gives each entry's index in columns(), so tests name columns by it. MISSING is the sixth
 * entry, "YOK", which has no column in the table. Row holds one table row with every field
 * optional.
 */
#pragma once

// A small table for the row order and grouping tests: Turkish names with equal keys in two
// cases, nulls in every kind of column.

#include "server/datatable.h"
#include "widgets/gridcolumn.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ordertest {

enum Col { ADI, MARKA, KALAN, ADET, ONAY, MISSING };

struct Row {
    std::optional<std::string> adi, marka;
    std::optional<double> kalan;
    std::optional<std::int64_t> adet, onay;
};

inline std::shared_ptr<varnel::DataTable> table() {
    using varnel::ColumnType;
    // The trailing numbers are the row indices the tests expect. Rows 1 and 5 differ only in case.
    // Rows 0, 2, 6 and 8 are the Bosch rows. Row 3 has no name or brand.
    const std::vector<Row> rows = {
        {"Çay", "Bosch", 5.0, 3, 1},                        // 0
        {"Cam", "Valeo", std::nullopt, 1, 0},               // 1
        {"İnce", "Bosch", -1.0, 2, 1},                      // 2
        {std::nullopt, std::nullopt, 5.0, std::nullopt, 1}, // 3
        {"Işık", "Mahle", 0.5, 1, 0},                       // 4
        {"cam", "Valeo", std::nullopt, 3, std::nullopt},    // 5
        {"iğne", "Bosch", 12.0, 0, 1},                      // 6
        {"Dere", "Mahle", -1.0, 2, 0},                      // 7
        {"ılık", "Bosch", 0.0, std::nullopt, 1},            // 8
    };
    auto t = std::make_shared<varnel::DataTable>();
    const auto adi = t->addColumn("ADI", ColumnType::String);
    const auto marka = t->addColumn("MARKA", ColumnType::String);
    const auto kalan = t->addColumn("KALAN", ColumnType::Float64);
    const auto adet = t->addColumn("ADET", ColumnType::Int64);
    const auto onay = t->addColumn("ONAY", ColumnType::Int32);
    // An empty field skips its setter, so that cell stays null; row 3 ends up with only KALAN 5.0
    // and ONAY 1.
    for (const Row &r : rows) {
        const auto row = t->appendRow();
        if (r.adi)
            t->setText(row, adi, *r.adi);
        if (r.marka)
            t->setText(row, marka, *r.marka);
        if (r.kalan)
            t->setNumber(row, kalan, *r.kalan);
        if (r.adet)
            t->setInteger(row, adet, *r.adet);
        if (r.onay)
            t->setInteger(row, onay, *r.onay);
    }
    return t;
}

// Entries follow Col order. ONAY's 0 and 1 are shown as check boxes, and the tests filter them by
// the texts "Hayır" and "Evet".
inline varnel::GridColumns columns() {
    using D = varnel::ColumnDisplay;
    return {
        {"ADI", "Açıklama", 3, true, true, D::Text},  {"MARKA", "Marka", 2, true, true, D::Text},
        {"KALAN", "Kalan", 1, true, true, D::Number}, {"ADET", "Adet", 1, true, true, D::Number},
        {"ONAY", "Onay", 1, true, true, D::CheckBox}, {"YOK", "Yok", 1, true, true, D::Text},
    };
}

} // namespace ordertest
