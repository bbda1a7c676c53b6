#include "basket.h"

#include "shell/servercall.h"

namespace varnel {

Basket::Basket(const ServerCalls &calls, const TSonucBilgisi &session, QObject *parent)
    : QObject(parent), m_calls(calls), m_session(session) {}

bool Basket::reload() {
    auto answer = m_calls.onCopy([carino = m_session.FCARINO](TServerMethods1Client &client) {
        return std::make_shared<DataTable>(client.SepetVer2(carino));
    });
    if (!answer)
        return false;
    m_table = std::move(*answer);
    emit reloaded();
    return true;
}

std::optional<std::size_t> Basket::lineOf(std::int64_t stockNumber) const {
    if (!m_table)
        return std::nullopt;
    const auto column = m_table->columnIndex("STOKNO");
    if (!column)
        return std::nullopt;
    for (std::size_t row = 0; row < m_table->rowCount(); ++row)
        if (!m_table->isNull(row, *column) && m_table->integer(row, *column) == stockNumber)
            return row;
    return std::nullopt;
}

int Basket::mark(std::size_t row) const {
    const auto column = m_table ? m_table->columnIndex("SEC") : std::nullopt;
    if (!column || row >= m_table->rowCount() || m_table->isNull(row, *column))
        return 0;
    return static_cast<int>(m_table->integer(row, *column));
}

void Basket::setMark(std::size_t row, int mark) {
    const auto column = m_table ? m_table->columnIndex("SEC") : std::nullopt;
    if (!column || row >= m_table->rowCount())
        return;
    m_table->setInteger(row, *column, mark);
    emit marksChanged();
}

} // namespace varnel
