#pragma once

// The store's tables on PostgreSQL: the same tables and columns as the SQLite schema at
// kSchemaVersion, in PostgreSQL's types, with the part search kept in generated columns that
// pg_trgm indexes.

#include "engine.h"

namespace varnel::store {

// Creates the tables in an empty database (call inside a transaction). The lists the SQLite
// migrations seed (delivery and cargo kinds, settings) are not written: a PostgreSQL store is
// filled by copying an SQLite one, after which createPostgresSearchIndexes completes it.
void createPostgresSchema(Database &db);
void createPostgresSearchIndexes(Database &db);

// Throws StoreError unless the database holds a store this build can serve; a store at an
// older schema version is brought up to this build's, one step per transaction. Servers
// starting at once on the same store take turns: each step locks the version row.
void checkPostgresSchema(Database &db);

// The tables in an order that copies them without breaking a reference.
inline constexpr const char *kStoreTables[] = {
    "settings",       "salespeople",      "customers",      "users",
    "workstations",   "brands",           "part_groups",    "pictures",
    "parts",          "basket_lines",     "basket_deletions", "delivery_kinds",
    "cargo_kinds",    "cargo_companies",  "orders",         "order_lines",
    "overdue_balances", "sessions",
    "account_documents", "invoices", "invoice_lines", "collection_items", "card_payments",
    "sign_in_failures", "request_keys",
};

} // namespace varnel::store
