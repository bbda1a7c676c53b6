#include "baskettotals.h"

#include "core/formats.h"
#include "core/tablecells.h"

namespace varnel {

BasketTotals sumMarkedLines(const DataTable &lines) {
    BasketTotals t;
    const auto sec = lines.columnIndex("SEC");
    if (!sec)
        return t;
    for (std::size_t row = 0; row < lines.rowCount(); ++row) {
        if (lines.isNull(row, *sec) || lines.integer(row, *sec) != 1)
            continue;
        t.total = roundToCents(t.total + cellNumber(lines, row, "TUTAR"));
        t.discount = roundToCents(t.discount + cellNumber(lines, row, "INDIRIMTUTAR"));
        t.tax = roundToCents(t.tax + cellNumber(lines, row, "VERGITUTARI"));
    }
    t.subtotal = roundToCents(t.total - t.discount);
    t.grandTotal = roundToCents(t.subtotal + t.tax);
    return t;
}

} // namespace varnel
