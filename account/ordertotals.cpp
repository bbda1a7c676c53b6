#include "ordertotals.h"

#include "core/formats.h"
#include "core/tablecells.h"

namespace varnel {

OrderTotals sumOrderLines(const DataTable &lines) {
    OrderTotals t;
    for (std::size_t row = 0; row < lines.rowCount(); ++row) {
        t.total = roundToCents(t.total + cellNumber(lines, row, "TUTAR"));
        t.discount = roundToCents(t.discount + cellNumber(lines, row, "INDIRIMTUTAR"));
    }
    t.subtotal = roundToCents(t.total - t.discount);
    // Rounded before the subtraction, so tax and subtotal add up to what 18 % more rounds to.
    t.tax = roundToCents(roundToCents(t.subtotal * kEstimatedTaxFactor) - t.subtotal);
    t.grandTotal = roundToCents(t.subtotal + t.tax);
    return t;
}

QString formatTwoDigitAmount(double x) {
    QString text = formatAmount(x);
    const qsizetype sign = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma - sign == 1)
        text.insert(sign, QLatin1Char('0'));
    return text;
}

NetPrice netPriceOf(double price, double rate) {
    const double net = rate > 0 ? price - rate * price / 100 : price;
    return {net, net * kEstimatedTaxFactor};
}

bool acceptablePriceChange(double price, double rate) {
    return price > 0 && rate >= 0 && rate <= 100;
}

} // namespace varnel
