#pragma once

#include "server/datatable.h"

#include <QString>

namespace varnel {

// Writes the running balance into a statement in its row order: BAKIYE = the sum of
// BORC − ALACAK up to the row, in full precision; D = "B" for a debit balance, "A" for a credit
// balance, " " for none. The side is read from the balance rounded to cents, so that a balance
// that is zero to the cent shows no side. Throws DataError when BORC or ALACAK is missing or not a
// number column, BAKIYE not a number column or D not a text column.
void writeRunningBalance(DataTable &statement);

// Which window a statement row opens, from its kind name TURADI.
enum class DocumentKind { None = 0, Collection = 1, Invoice = 2 };
DocumentKind documentKindOf(const QString &kindName);

} // namespace varnel
