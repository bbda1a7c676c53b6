#include "basket.h"

#include "shell/async.h"
#include "server/servermethods1client.h"

namespace varnel {

bool Sepet::SepetGetir(const ServerConnection &bagc, const TSonucBilgisi &sbilgi) {
    const auto connection = bagc.copy();
    if (!BaglantiAc(*connection, 1))
        return false;
    try {
        TServerMethods1Client client(*connection);
        m_table = std::make_shared<DataTable>(client.SepetVer2(sbilgi.FCARINO));
    } catch (...) {
        connection->close();
        showGeneralError(std::current_exception());
        return false;
    }
    connection->close();
    emit yuklendi();
    return true;
}

std::optional<std::size_t> Sepet::lineOf(std::int64_t stokno) const {
    if (!m_table)
        return std::nullopt;
    const auto column = m_table->columnIndex("STOKNO");
    if (!column)
        return std::nullopt;
    for (std::size_t row = 0; row < m_table->rowCount(); ++row)
        if (!m_table->isNull(row, *column) && m_table->integer(row, *column) == stokno)
            return row;
    return std::nullopt;
}

int Sepet::sec(std::size_t row) const {
    const auto column = m_table ? m_table->columnIndex("SEC") : std::nullopt;
    if (!column || row >= m_table->rowCount() || m_table->isNull(row, *column))
        return 0;
    return static_cast<int>(m_table->integer(row, *column));
}

void Sepet::setSec(std::size_t row, int secim) {
    const auto column = m_table ? m_table->columnIndex("SEC") : std::nullopt;
    if (!column || row >= m_table->rowCount())
        return;
    m_table->setInteger(row, *column, secim);
    emit secimDegisti();
}

} // namespace varnel
