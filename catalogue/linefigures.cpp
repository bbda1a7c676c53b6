#include "linefigures.h"

#include "core/formats.h"

namespace varnel {

LineFigures computeLine(double unitPrice, int quantity, const std::array<double, 4> &rates,
                    double vatRate) {
    // Extended precision until a figure is rounded, so that chained rates lose nothing.
    const long double gross = static_cast<long double>(unitPrice) * quantity;
    long double remaining = gross;
    for (double rate : rates)
        if (rate > 0)
            remaining -= remaining * rate / 100.0L;
    LineFigures s;
    s.discountAmount = static_cast<double>(gross - remaining);
    s.netTotal = roundToCents(static_cast<double>(remaining));
    s.netUnitPrice = quantity == 0 ? 0.0 : roundToCents(s.netTotal / quantity);
    s.unitPriceWithVat = roundToCents(static_cast<double>(s.netUnitPrice * (vatRate / 100.0L + 1.0L)));
    s.total = roundToCents(s.unitPriceWithVat * quantity);
    return s;
}

} // namespace varnel
