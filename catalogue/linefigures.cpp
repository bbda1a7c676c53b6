/*
 * Turns the server's own line amounts, which lineAmountsOf works out in kuruş, into the lira
 * figures the stock detail dialog shows, so that the dialog and the basket agree to the kuruş.
 */
#include "linefigures.h"

#include "server/money.h"

namespace varnel {

std::optional<LineFigures> computeLine(double unitPrice, int quantity,
                                       const std::array<double, 4> &rates, double vatRate) {
    const auto amounts = lineAmountsOf(unitPrice, quantity, rates, vatRate);
    // A price or quantity that lineAmountsOf refuses gives no figures at all, and none are made
    // up.
    if (!amounts)
        return std::nullopt;
    LineFigures f;
    f.discountAmount = centsToLira(amounts->discountCents);
    f.netTotal = centsToLira(amounts->netCents);
    f.netUnitPrice = centsToLira(amounts->netUnitCents);
    f.unitPriceWithVat = centsToLira(amounts->netUnitWithVatCents);
    f.total = centsToLira(amounts->totalCents);
    return f;
}

} // namespace varnel
