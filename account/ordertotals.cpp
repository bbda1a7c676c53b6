#include "ordertotals.h"

#include "core/formats.h"

namespace varnel {

namespace {
// The price change dialog shows the new net price with the usual VAT.
constexpr double kPriceDialogVatFactor = 1.18;
} // namespace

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
    return {net, net * kPriceDialogVatFactor};
}

bool acceptablePriceChange(double price, double rate) {
    return price > 0 && rate >= 0 && rate <= 100;
}

} // namespace varnel
