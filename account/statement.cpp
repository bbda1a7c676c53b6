#include "statement.h"

#include "core/formats.h"
#include "server/errors.h"

namespace varnel {

void writeRunningBalance(DataTable &statement) {
    expectColumns(statement, {{"BORC", CellRead::Number}, {"ALACAK", CellRead::Number}});
    const std::size_t balance = statement.requireColumn("BAKIYE");
    const std::size_t side = statement.requireColumn("D");
    if (statement.column(balance).type != ColumnType::Float64 ||
        statement.column(side).type != ColumnType::String)
        throw DataError("CariEkstreVer: BAKIYE must be float64 and D string");
    const auto debit = statement.columnIndex("BORC");
    const auto credit = statement.columnIndex("ALACAK");
    auto amount = [&statement](std::optional<std::size_t> column, std::size_t row) {
        return column && !statement.isNull(row, *column) ? statement.number(row, *column) : 0.0;
    };
    double running = 0.0;
    for (std::size_t row = 0; row < statement.rowCount(); ++row) {
        running += amount(debit, row) - amount(credit, row);
        statement.setNumber(row, balance, running);
        const double cents = roundToCents(running);
        statement.setText(row, side, cents > 0 ? "B" : cents < 0 ? "A" : " ");
    }
}

DocumentKind documentKindOf(const QString &kindName) {
    if (kindName == QLatin1String("Tediye") || kindName == QLatin1String("Tahsilat"))
        return DocumentKind::Collection;
    if (kindName.contains(QLatin1String("Fatura"), Qt::CaseSensitive))
        return DocumentKind::Invoice;
    return DocumentKind::None;
}

} // namespace varnel
