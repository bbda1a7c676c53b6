/*
 * Keeps the customer's SepetVer2 basket as a shared DataTable and answers questions about its
 * lines and local marks. reload reads the basket behind the busy state and hands a good answer to
 * replace, which installs a new table and emits reloaded. setMark writes into the current table in
 * place and emits marksChanged. Every reader takes a missing table, a missing column or an
 * out-of-range row as empty or 0.
 */
#include "basket.h"

#include "core/tablecells.h"

namespace varnel {

// The expected columns are checked against the kinds they are read as, so the later reads by name
// can rely on those types.
DataTable readBasket(TServerMethods1Client &client, std::int32_t customer) {
    DataTable lines = client.SepetVer2(customer);
    // What the grid, the totals, the marks and the line editor read.
    expectColumns(lines, {{"SEC", CellRead::Integer},        {"SIRANO", CellRead::Integer},
                          {"STOKNO", CellRead::Integer},     {"MIKTAR", CellRead::Number},
                          {"BIRIMFIYAT", CellRead::Number},  {"TUTAR", CellRead::Number},
                          {"INDIRIMTUTAR", CellRead::Number}, {"VERGITUTARI", CellRead::Number},
                          {"NETTUTAR", CellRead::Number},    {"NETBIRIMFIYAT", CellRead::Number},
                          {"KDV", CellRead::Number},         {"INDIRIMORANI1", CellRead::Number},
                          {"INDIRIMORANI2", CellRead::Number}, {"INDIRIMORANI3", CellRead::Number},
                          {"INDIRIMORANI4", CellRead::Number}, {"DURUM", CellRead::Integer},
                          {"KALAN", CellRead::Number},       {"BARKOD", CellRead::Text},
                          {"STOKADI", CellRead::Text},       {"FINISHKOD", CellRead::Text},
                          {"MARKA", CellRead::Text},         {"MODEL", CellRead::Text},
                          {"INDIRIMYAZI", CellRead::Text}});
    return lines;
}

Basket::Basket(const ServerCalls &calls, const TSonucBilgisi &session, QObject *parent)
    : QObject(parent), m_calls(calls), m_session(session) {}

bool Basket::reload(OnFailure onFailure) {
    // The customer number is copied into the lambda, so the call does not read the session while
    // it runs.
    auto answer = m_calls.whileBusy(m_busy, [carino = m_session.FCARINO](TServerMethods1Client &client) {
        return readBasket(client, carino);
    });
    // On failure m_table is left untouched: a basket that was never loaded stays closed, and a
    // loaded one keeps its old lines.
    if (!answer) {
        if (onFailure == OnFailure::Show)
            m_calls.report(answer);
        return false;
    }
    replace(std::move(*answer));
    return true;
}

void Basket::replace(DataTable lines) {
    // A new table is installed rather than the old one being overwritten. Anyone still holding the
    // pointer from table() keeps the lines they were reading.
    m_table = std::make_shared<DataTable>(std::move(lines));
    emit reloaded();
}

// Only a mark of exactly 1 counts, so 0, 2 or a null SEC are all left out. SIRANO is read as a
// double and truncated to int32.
std::vector<std::int32_t> Basket::markedLines() const {
    std::vector<std::int32_t> lines;
    if (!m_table)
        return lines;
    for (std::size_t row = 0; row < m_table->rowCount(); ++row)
        if (mark(row) == 1)
            lines.push_back(std::int32_t(cellNumber(*m_table, row, "SIRANO")));
    return lines;
}

bool Basket::hasLine(std::int32_t line) const {
    if (!m_table)
        return false;
    for (std::size_t row = 0; row < m_table->rowCount(); ++row)
        if (std::int32_t(cellNumber(*m_table, row, "SIRANO")) == line)
            return true;
    return false;
}

// Null STOKNO cells are skipped. The result is the row index, not the SIRANO line number.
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

// Null, missing or out-of-range all read as 0, the unmarked value that markedLines ignores.
int Basket::mark(std::size_t row) const {
    const auto column = m_table ? m_table->columnIndex("SEC") : std::nullopt;
    if (!column || row >= m_table->rowCount() || m_table->isNull(row, *column))
        return 0;
    return static_cast<int>(m_table->integer(row, *column));
}

// This writes into the shared table, so every holder of table() sees the new mark.
void Basket::setMark(std::size_t row, int mark) {
    const auto column = m_table ? m_table->columnIndex("SEC") : std::nullopt;
    if (!column || row >= m_table->rowCount())
        return;
    m_table->setInteger(row, *column, mark);
    emit marksChanged();
}

} // namespace varnel
