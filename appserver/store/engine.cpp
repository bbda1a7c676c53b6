/*
 * Holds the engine-independent helpers of Database, which read the first column of the first row
 * or give 0 or an empty string when there is none, and the transaction commit.
 */
#include "engine.h"

#include "requestkeys.h"

namespace varnel::store {

std::int64_t Database::queryInteger(std::string_view sql) {
    auto st = prepare(sql);
    StatementUse use(*st);
    return st->step() ? st->integer(0) : 0;
}

std::string Database::queryText(std::string_view sql) {
    auto st = prepare(sql);
    StatementUse use(*st);
    return st->step() ? std::string(st->text(0)) : std::string();
}

void Transaction::commit() {
    // The request key's claim is inserted before COMMIT so that it becomes durable together with
    // the transaction's change or not at all.
    insertClaimBeforeCommit(m_db);
    m_db.exec("COMMIT");
    m_open = false;
    claimCommitted();
}

bool isPostgresLocation(std::string_view location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

} // namespace varnel::store
