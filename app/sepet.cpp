/*
 * Loads the customer's basket from the server into a shared read-only table, and finds lines in it
 * by stock number.
 */
#include "sepet.h"

#include "app/async.h"
#include "server/servermethods1client.h"

namespace varnel {

bool Sepet::SepetGetir(ServerConnection &bagc, const TSonucBilgisi &sbilgi) {
    // The table is cleared first, so any failure leaves the basket closed rather than holding the
    // previous load.
    m_table.reset();
    if (!BaglantiAc(bagc, 1))
        return false;
    try {
        TServerMethods1Client client(bagc);
        m_table = std::make_shared<const DataTable>(client.SepetVer2(sbilgi.FCARINO));
    } catch (...) {
        // Once opened, the connection is closed on both exits, error or success.
        bagc.close();
        showGeneralError(std::current_exception());
        return false;
    }
    bagc.close();
    return true;
}

std::optional<std::size_t> Sepet::lineOf(std::int64_t stokno) const {
    if (!m_table)
        return std::nullopt;
    const auto column = m_table->columnIndex("STOKNO");
    if (!column)
        return std::nullopt;
    // A linear scan where the first match wins and rows with a null STOKNO are skipped. A missing
    // table or column gives no line.
    for (std::size_t row = 0; row < m_table->rowCount(); ++row)
        if (!m_table->isNull(row, *column) && m_table->integer(row, *column) == stokno)
            return row;
    return std::nullopt;
}

} // namespace varnel
