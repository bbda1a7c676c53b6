/*
 * Sums basket lines into LineTotals: one template walks the rows and keeps those its predicate
 * accepts. It adds TUTAR, INDIRIMTUTAR and VERGITUTARI into running sums, rounded to cents after
 * each line, and derives the subtotal and grand total from them.
 */
#include "baskettotals.h"

#include "core/formats.h"
#include "core/tablecells.h"

namespace varnel {

namespace {

template <class Counts> LineTotals sumLines(const DataTable &lines, Counts counts) {
    LineTotals t;
    for (std::size_t row = 0; row < lines.rowCount(); ++row) {
        if (!counts(row))
            continue;
        t.total = roundToCents(t.total + cellNumber(lines, row, "TUTAR"));
        t.discount = roundToCents(t.discount + cellNumber(lines, row, "INDIRIMTUTAR"));
        t.tax = roundToCents(t.tax + cellNumber(lines, row, "VERGITUTARI"));
    }
    t.subtotal = roundToCents(t.total - t.discount);
    t.grandTotal = roundToCents(t.subtotal + t.tax);
    return t;
}

} // namespace

LineTotals sumMarkedLines(const DataTable &lines) {
    const auto sec = lines.columnIndex("SEC");
    // A table without a SEC column counts no line, so every total stays zero.
    if (!sec)
        return {};
    return sumLines(lines, [&](std::size_t row) {
        // A null SEC counts as unmarked, and so does any value but 1.
        return !lines.isNull(row, *sec) && lines.integer(row, *sec) == 1;
    });
}

LineTotals sumAllLines(const DataTable &lines) {
    return sumLines(lines, [](std::size_t) { return true; });
}

} // namespace varnel
