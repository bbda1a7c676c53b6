#pragma once

#include "sqlite.h"

namespace varnel::store {

// PRAGMA user_version of a database this build creates; PRAGMA application_id marks the file
// as ours so a foreign database is never migrated.
inline constexpr int kSchemaVersion = 7;
inline constexpr int kApplicationId = 0x564E4C53; // "VNLS"

// Failed sign-ins per account and per caller's address, written alike for both engines.
// Times are milliseconds since the epoch.
inline constexpr const char *kSignInFailuresTable = R"sql(
CREATE TABLE sign_in_failures (
    kind         TEXT NOT NULL CHECK (kind IN ('account', 'address')),
    name         TEXT NOT NULL,
    failures     BIGINT NOT NULL,
    last_failure BIGINT NOT NULL,
    locked_until BIGINT NOT NULL,
    PRIMARY KEY (kind, name)
);
CREATE INDEX sign_in_failures_last ON sign_in_failures (last_failure);
)sql";

// Answers of data-changing calls kept under their request keys (requestkeys.h). status and
// body stay NULL until the claiming request has answered; claimed_at is in seconds since the
// epoch. PostgreSQL gets the same text with its name for the body's type (pgschema.cpp).
inline constexpr const char *kRequestKeysTable = R"sql(
CREATE TABLE request_keys (
    request_key  TEXT PRIMARY KEY,
    request_hash TEXT NOT NULL,
    method       TEXT NOT NULL,
    claimed_at   BIGINT NOT NULL,
    status       BIGINT,
    body         BLOB
);
CREATE INDEX request_keys_claimed ON request_keys (claimed_at);
)sql";

// Connection settings every store connection needs, including the SQL functions the part
// search triggers call.
void configureConnection(SqliteDatabase &db);

// Applies the migrations past the database's user_version, in order, in one transaction.
// A brand-new empty database gets the whole schema.
void migrate(SqliteDatabase &db);

// Refills the part search index from the parts table, e.g. after a bulk load with triggers
// off, or after a migration that changes how keys are folded.
void rebuildPartSearch(SqliteDatabase &db);

} // namespace varnel::store
