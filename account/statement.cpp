/*
 * Computes a statement's running balance in place and maps a row's kind name to the window it
 * opens. writeRunningBalance checks all four columns before it writes a single row, so a table of
 * the wrong shape throws without being half changed; documentKindOf is a plain text match.
 */
#include "statement.h"

#include "core/formats.h"
#include "server/errors.h"

namespace varnel {

void writeRunningBalance(DataTable &statement) {
    // Without either amount every running balance would be wrong and look complete.
    const std::size_t debit = statement.requireColumn("BORC");
    const std::size_t credit = statement.requireColumn("ALACAK");
    expectColumnAt(statement, debit, CellRead::Number);
    expectColumnAt(statement, credit, CellRead::Number);
    const std::size_t balance = statement.requireColumn("BAKIYE");
    const std::size_t side = statement.requireColumn("D");
    if (statement.column(balance).type != ColumnType::Float64 ||
        statement.column(side).type != ColumnType::String)
        throw DataError("CariEkstreVer: BAKIYE must be float64 and D string");
    // A null debit or credit counts as 0, so a row with one side empty still carries the balance
    // forward.
    auto amount = [&statement](std::size_t column, std::size_t row) {
        return statement.isNull(row, column) ? 0.0 : statement.number(row, column);
    };
    double running = 0.0;
    for (std::size_t row = 0; row < statement.rowCount(); ++row) {
        running += amount(debit, row) - amount(credit, row);
        statement.setNumber(row, balance, running);
        // For example, a running balance of 0.004 rounds to 0.00 and gets " ", while 12.50 gets
        // "B" and −3.20 gets "A".
        const double cents = roundToCents(running);
        statement.setText(row, side, cents > 0 ? "B" : cents < 0 ? "A" : " ");
    }
}

DocumentKind documentKindOf(const QString &kindName) {
    // Only the exact names Tediye and Tahsilat are collections and are checked first; any other
    // name containing Fatura, with that case, is an invoice.
    if (kindName == QLatin1String("Tediye") || kindName == QLatin1String("Tahsilat"))
        return DocumentKind::Collection;
    if (kindName.contains(QLatin1String("Fatura"), Qt::CaseSensitive))
        return DocumentKind::Invoice;
    return DocumentKind::None;
}

} // namespace varnel
