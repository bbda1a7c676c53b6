/*
 * Copies an SQLite store into an empty PostgreSQL database. copyStore opens the file through a
 * Pool and checks that its tables match kStoreTables exactly and that the target schema holds no
 * tables. Then, inside one PostgreSQL transaction and one read transaction on the file, it creates
 * the schema, streams each table in kStoreTables order with copyTable, and adds the search
 * indexes. copyTable reads the column names from the file, sends rows as COPY text in chunks of
 * about a megabyte, and moves the table's id sequence past every number the file used. ANALYZE
 * runs only after the commit.
 */
#include "copy.h"

#include "pgschema.h"
#include "pool.h"
#include "postgres.h"
#include "store.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace varnel::store {

namespace {

// Collects column 0 of every row of a one-column query as text; used here for table and column
// names.
std::vector<std::string> texts(Database &db, std::string_view sql) {
    std::vector<std::string> out;
    const auto st = db.prepare(sql);
    while (st->step())
        out.emplace_back(st->text(0));
    return out;
}

void checkTables(Database &source) {
    // SQLite's own tables and those starting part_search are left out of the comparison; the
    // target gets its search indexes from createPostgresSearchIndexes instead.
    const auto found = texts(source, "SELECT name FROM sqlite_schema WHERE type = 'table' "
                                     "AND name NOT LIKE 'sqlite%' "
                                     "AND name NOT LIKE 'part_search%'");
    const std::set<std::string> known(std::begin(kStoreTables), std::end(kStoreTables));
    for (const std::string &table : found)
        if (!known.count(table))
            throw StoreError("the store holds a table this server does not know: " + table);
    // Checked both ways: an unknown table in the file or a missing known one stops the copy before
    // anything is written.
    for (const std::string &table : known)
        if (std::find(found.begin(), found.end(), table) == found.end())
            throw StoreError("the store has no table " + table);
}

void checkEmpty(Database &target) {
    // Only tables in the current schema are counted, so tables in other schemas do not block the
    // copy.
    if (target.queryInteger("SELECT count(*) FROM pg_tables "
                            "WHERE schemaname = current_schema()") != 0)
        throw StoreError("the PostgreSQL database is not empty; a store is copied only into an "
                         "empty database");
}

// One value in COPY's text format: \N for null, backslash escapes for the characters that
// separate fields and rows, bytes as bytea's hex form.
void appendCopyValue(std::string &line, const Statement &read, int c) {
    switch (read.kind(c)) {
    case ValueKind::Null: line += "\\N"; return;
    case ValueKind::Integer: line += std::to_string(read.integer(c)); return;
    case ValueKind::Number: {
        char text[32];
        // to_chars without a format writes the shortest text that reads back as the same double,
        // so no precision is lost on the way.
        const auto r = std::to_chars(text, text + sizeof text, read.number(c));
        line.append(text, r.ptr);
        return;
    }
    case ValueKind::Text:
        for (const char ch : read.text(c)) {
            switch (ch) {
            case '\\': line += "\\\\"; break;
            case '\t': line += "\\t"; break;
            case '\n': line += "\\n"; break;
            case '\r': line += "\\r"; break;
            default: line += ch;
            }
        }
        return;
    case ValueKind::Blob: {
        static constexpr char kHex[] = "0123456789abcdef";
        // Two backslashes in the data, which COPY's text format turns into one, leaving bytea's \x
        // hex form; byte 0x3F becomes "3f", high half 3, low half 15.
        line += "\\\\x";
        for (const char ch : read.blob(c)) {
            const auto b = static_cast<unsigned char>(ch);
            line += kHex[b >> 4];
            line += kHex[b & 15];
        }
        return;
    }
    }
}

// The rows go through COPY: one stream instead of a round trip per row.
std::int64_t copyTable(Database &source, PostgresDatabase &target, const std::string &table) {
    const auto columns = texts(source, "SELECT name FROM pragma_table_info('" + table + "')");
    std::string list;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::string quoted = "\"";
        // Inner double quotes are doubled, so a column a"b becomes "a""b"; the same list names the
        // COPY columns and the SQLite SELECT, so both sides agree on field order.
        for (char c : columns[i])
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        list += (i ? ", " : "") + quoted + '"';
    }
    PGconn *conn = target.handle();
    // COPY … FROM STDIN puts the connection into copy-in mode; any other status means the server
    // refused, and that result is handed to check.
    PGresult *started = PQexec(conn, ("COPY " + table + " (" + list + ") FROM STDIN").c_str());
    // Inside the copy's one transaction: a connection that breaks leaves nothing behind.
    if (PQresultStatus(started) != PGRES_COPY_IN)
        target.check(started, "cannot copy " + table, false);
    PQclear(started);

    const auto read = source.prepare("SELECT " + list + " FROM " + table);
    std::string chunk;
    const auto send = [&] {
        if (PQputCopyData(conn, chunk.data(), static_cast<int>(chunk.size())) != 1)
            throw StoreError("copy of " + table + " failed: " + PQerrorMessage(conn));
        chunk.clear();
    };
    std::int64_t rows = 0;
    while (read->step()) {
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            if (c)
                chunk += '\t';
            appendCopyValue(chunk, *read, c);
        }
        chunk += '\n';
        ++rows;
        // Rows are buffered and sent once the buffer reaches 1 << 20 bytes (1 MiB), so each send
        // carries many rows; what is left after the loop goes in one last send.
        if (chunk.size() >= (1 << 20))
            send();
    }
    if (!chunk.empty())
        send();
    if (PQputCopyEnd(conn, nullptr) != 1)
        throw StoreError("copy of " + table + " failed: " + PQerrorMessage(conn));
    // PQputCopyEnd only ends the stream; the COPY's own outcome arrives as the next result, and
    // the remaining results are drained so the connection can take the next command.
    target.check(PQgetResult(conn), "copy of " + table + " failed", false);
    while (PGresult *more = PQgetResult(conn))
        PQclear(more);

    if (std::find(columns.begin(), columns.end(), "id") != columns.end()) {
        // AUTOINCREMENT tables remember numbers of deleted rows in sqlite_sequence.
        std::int64_t next = source.queryInteger("SELECT coalesce(max(id), 0) FROM " + table) + 1;
        // Example: max(id) is 40, but the file once gave 55, so seq is 55 and next becomes 56;
        // setval with false makes 56 the next number handed out, not 57.
        const auto seq = source.prepare("SELECT seq FROM sqlite_sequence WHERE name = ?1");
        seq->bind(1, std::string_view(table));
        if (seq->step())
            next = std::max(next, seq->integer(0) + 1);
        target.exec("SELECT setval(pg_get_serial_sequence('" + table + "', 'id'), " +
                    std::to_string(next) + ", false)");
    }
    return rows;
}

} // namespace

CopyCounts copyStore(const std::string &from, const std::string &to) {
    if (isPostgresLocation(from))
        throw StoreError("copy reads an SQLite store file, not " + from);
    if (!isPostgresLocation(to))
        throw StoreError("copy writes to a PostgreSQL database (postgresql://…)");
    Pool sourcePool(from); // checks and migrates the file
    auto source = sourcePool.acquire();
    // Runs before the target is opened, so a file with the wrong tables never touches the
    // database.
    checkTables(source.db());
    PostgresDatabase target(to);
    checkEmpty(target);

    CopyCounts counts;
    Transaction sourceRead(source.db()); // one consistent picture of the file
    Transaction tx(target);
    // The schema is created inside the same transaction as the rows, so a failure leaves the
    // database as empty as checkEmpty found it.
    createPostgresSchema(target);
    for (const char *table : kStoreTables)
        counts.emplace_back(table, copyTable(source.db(), target, table));
    createPostgresSearchIndexes(target);
    tx.commit();
    // Gives the planner statistics for the rows just copied.
    target.exec("ANALYZE");
    return counts;
}

} // namespace varnel::store
