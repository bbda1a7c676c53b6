#include "schema.h"

#include "passwords.h"
#include "store.h"
#include "textfold.h"

#include <string>
#include <utility>
#include <vector>

namespace varnel::store {

namespace {

// The search keys of a part. The triggers feed the contentless search table with them and must
// give exactly the same keys again on delete, so both functions are deterministic and any
// change to folding needs a migration that calls rebuildPartSearch.
void sqlCodeKeys(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    // Joins the code key of each argument with single spaces. NULL arguments and arguments whose
    // key comes out empty are skipped, so no doubled or edge spaces appear: with three arguments
    // where the second yields an empty key, the result is the first key, a space, then the third
    // key.
    std::string keys;
    for (int i = 0; i < argc; ++i) {
        // SQLite gives a null pointer for an SQL NULL argument, which is how NULL columns are told
        // apart here.
        const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[i]));
        if (!p)
            continue;
        // The byte count is read after the text call, so it is the length of the UTF-8 form that
        // call produced.
        std::string key = codeKey({p, static_cast<std::size_t>(sqlite3_value_bytes(argv[i]))});
        if (key.empty())
            continue;
        if (!keys.empty())
            keys += ' ';
        keys += key;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is required because `keys` is destroyed
    // when the function returns.
    sqlite3_result_text64(ctx, keys.data(), keys.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Same joining rule as sqlCodeKeys, but an empty argument is skipped before folding, not after; a
// non-empty name whose fold came out empty would still get its separating space.
void sqlFoldNames(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    std::string names;
    for (int i = 0; i < argc; ++i) {
        const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[i]));
        if (!p || *p == '\0')
            continue;
        if (!names.empty())
            names += ' ';
        // The fold is applied to each name separately, so the space between names is never folded.
        names += foldToLatinUpper({p, static_cast<std::size_t>(sqlite3_value_bytes(argv[i]))});
    }
    sqlite3_result_text64(ctx, names.data(), names.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// The columns each search key is made of; the triggers and rebuildPartSearch share them.
#define PART_CODE_COLUMNS(t)                                                                       \
    t "part_no, " t "oem1, " t "oem2, " t "oem3, " t "oem4, " t "oem_no, " t "maker_code"
// Both macros build a column list by literal concatenation: with "new." the name list expands to
// "new.name, new.other_name", with "" to the bare column names used by the update trigger's column
// list and by rebuildPartSearch.
#define PART_NAME_COLUMNS(t) t "name, " t "other_name"

// The triggers splice the column macros between raw-string pieces, so each store_code_keys call
// gets the seven code columns and each store_fold_names call the two name columns. Because
// part_search is contentless, the delete and update triggers remove a row with the fts5 'delete'
// command, which must be given the same values that were inserted; the old.* columns give them.
// The update trigger fires only when id or a listed column changes, so stock, price and discount
// updates leave the index alone. The migration also seeds settings with a client_version row.
constexpr const char *kMigration1 = R"sql(
CREATE TABLE settings (
    key   TEXT PRIMARY KEY,
    value TEXT NOT NULL
) WITHOUT ROWID;

CREATE TABLE brands (
    id   INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE
);

CREATE TABLE part_groups (
    id   INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE
);

CREATE TABLE salespeople (
    id     INTEGER PRIMARY KEY,
    name   TEXT NOT NULL,
    email  TEXT NOT NULL DEFAULT '',
    phone  TEXT NOT NULL DEFAULT '',
    active INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1))
);

CREATE TABLE customers (
    id             INTEGER PRIMARY KEY,
    code           TEXT NOT NULL UNIQUE,
    name           TEXT NOT NULL,
    city           TEXT NOT NULL DEFAULT '',
    district       TEXT NOT NULL DEFAULT '',
    address        TEXT NOT NULL DEFAULT '',
    phone          TEXT NOT NULL DEFAULT '',
    email          TEXT NOT NULL DEFAULT '',
    tax_office     TEXT NOT NULL DEFAULT '',
    tax_number     TEXT NOT NULL DEFAULT '',
    extra_discount REAL NOT NULL DEFAULT 0 CHECK (extra_discount >= 0 AND extra_discount < 100),
    salesperson_id INTEGER REFERENCES salespeople (id),
    active         INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1))
);
CREATE INDEX customers_salesperson ON customers (salesperson_id);

CREATE TABLE users (
    id             INTEGER PRIMARY KEY,
    name           TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password       TEXT NOT NULL,
    kind           INTEGER NOT NULL CHECK (kind BETWEEN 1 AND 4),
    active         INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
    email          TEXT NOT NULL DEFAULT '',
    customer_id    INTEGER REFERENCES customers (id),
    salesperson_id INTEGER REFERENCES salespeople (id),
    CHECK ((kind IN (1, 2) AND salesperson_id IS NOT NULL AND customer_id IS NULL) OR
           (kind IN (3, 4) AND customer_id IS NOT NULL AND salesperson_id IS NULL))
);
CREATE INDEX users_customer ON users (customer_id);

CREATE TABLE workstations (
    computer_id   TEXT PRIMARY KEY,
    user_id       INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    registered_at TEXT NOT NULL
) WITHOUT ROWID;
CREATE INDEX workstations_user ON workstations (user_id);

-- Prices in kuruş; rates in percent.
CREATE TABLE parts (
    id                   INTEGER PRIMARY KEY,
    part_no              TEXT NOT NULL,
    name                 TEXT NOT NULL,
    other_name           TEXT NOT NULL DEFAULT '',
    oem1                 TEXT NOT NULL DEFAULT '',
    oem2                 TEXT NOT NULL DEFAULT '',
    oem3                 TEXT NOT NULL DEFAULT '',
    oem4                 TEXT NOT NULL DEFAULT '',
    oem_no               TEXT NOT NULL DEFAULT '',
    maker_code           TEXT NOT NULL DEFAULT '',
    finish_code          TEXT NOT NULL DEFAULT '',
    barcode_no           TEXT NOT NULL DEFAULT '',
    dp_code              TEXT NOT NULL DEFAULT '',
    p_code               TEXT NOT NULL DEFAULT '',
    custom_code         TEXT NOT NULL DEFAULT '',
    unit                 TEXT NOT NULL DEFAULT 'ADET'
                         CHECK (unit IN ('ADET', 'TAKIM', 'METRE', 'LİTRE')),
    brand_id             INTEGER NOT NULL REFERENCES brands (id),
    group_id             INTEGER NOT NULL REFERENCES part_groups (id),
    model                TEXT NOT NULL DEFAULT '',
    status               INTEGER CHECK (status BETWEEN 0 AND 6),
    on_hand              REAL NOT NULL DEFAULT 0,
    ordered_in           REAL NOT NULL DEFAULT 0,
    ordered_out          REAL NOT NULL DEFAULT 0,
    vat_rate             REAL NOT NULL DEFAULT 20 CHECK (vat_rate >= 0),
    list_price_cents     INTEGER NOT NULL CHECK (list_price_cents >= 0),
    campaign_price_cents INTEGER NOT NULL DEFAULT 0 CHECK (campaign_price_cents >= 0),
    disc1                REAL NOT NULL DEFAULT 0 CHECK (disc1 >= 0 AND disc1 < 100),
    disc2                REAL NOT NULL DEFAULT 0 CHECK (disc2 >= 0 AND disc2 < 100),
    disc3                REAL NOT NULL DEFAULT 0 CHECK (disc3 >= 0 AND disc3 < 100),
    disc4                REAL NOT NULL DEFAULT 0 CHECK (disc4 >= 0 AND disc4 < 100),
    is_new               INTEGER CHECK (is_new IN (0, 1)),
    has_picture          INTEGER NOT NULL DEFAULT 0 CHECK (has_picture IN (0, 1))
);

-- Substring search over folded keys: codes holds the separator-free part, OEM and maker
-- codes, names the folded names. Contentless, so the text is not stored twice.
CREATE VIRTUAL TABLE part_search USING fts5 (
    codes, names, content = '', columnsize = 0, tokenize = 'trigram'
);

CREATE TRIGGER parts_search_insert AFTER INSERT ON parts BEGIN
    INSERT INTO part_search (rowid, codes, names)
    VALUES (new.id, store_code_keys()sql" PART_CODE_COLUMNS("new.") R"sql(),
            store_fold_names()sql" PART_NAME_COLUMNS("new.") R"sql());
END;

CREATE TRIGGER parts_search_delete AFTER DELETE ON parts BEGIN
    INSERT INTO part_search (part_search, rowid, codes, names)
    VALUES ('delete', old.id, store_code_keys()sql" PART_CODE_COLUMNS("old.") R"sql(),
            store_fold_names()sql" PART_NAME_COLUMNS("old.") R"sql());
END;

CREATE TRIGGER parts_search_update
AFTER UPDATE OF id, )sql" PART_CODE_COLUMNS("") ", " PART_NAME_COLUMNS("") R"sql( ON parts BEGIN
    INSERT INTO part_search (part_search, rowid, codes, names)
    VALUES ('delete', old.id, store_code_keys()sql" PART_CODE_COLUMNS("old.") R"sql(),
            store_fold_names()sql" PART_NAME_COLUMNS("old.") R"sql());
    INSERT INTO part_search (rowid, codes, names)
    VALUES (new.id, store_code_keys()sql" PART_CODE_COLUMNS("new.") R"sql(),
            store_fold_names()sql" PART_NAME_COLUMNS("new.") R"sql());
END;

INSERT INTO settings (key, value) VALUES ('client_version', '2');
)sql";

// Pictures are stored once and shared: many parts show the same picture. The basket keeps one
// line per customer and part (the UNIQUE constraint makes a second add update that line, also
// when two adds race). Prices in kuruş, quantities in thousandths, rates in percent.
constexpr const char *kMigration2 = R"sql(
CREATE TABLE pictures (
    id           INTEGER PRIMARY KEY,
    content_type TEXT NOT NULL,
    bytes        BLOB NOT NULL
);

ALTER TABLE parts ADD COLUMN picture_id INTEGER REFERENCES pictures (id);

CREATE TABLE basket_lines (
    id                INTEGER PRIMARY KEY,
    customer_id       INTEGER NOT NULL REFERENCES customers (id) ON DELETE CASCADE,
    part_id           INTEGER NOT NULL REFERENCES parts (id),
    barcode           TEXT NOT NULL,
    part_name         TEXT NOT NULL,
    quantity_milli    INTEGER NOT NULL CHECK (quantity_milli > 0 AND quantity_milli <= 100000000),
    vat_rate          REAL NOT NULL CHECK (vat_rate >= 0 AND vat_rate <= 100),
    unit_price_cents  INTEGER NOT NULL CHECK (unit_price_cents >= 0),
    disc1             REAL NOT NULL DEFAULT 0 CHECK (disc1 >= 0 AND disc1 <= 100),
    disc2             REAL NOT NULL DEFAULT 0 CHECK (disc2 >= 0 AND disc2 <= 100),
    disc3             REAL NOT NULL DEFAULT 0 CHECK (disc3 >= 0 AND disc3 <= 100),
    disc4             REAL NOT NULL DEFAULT 0 CHECK (disc4 >= 0 AND disc4 <= 100),
    placed_by         INTEGER NOT NULL REFERENCES users (id),
    campaign          INTEGER NOT NULL DEFAULT 0 CHECK (campaign >= 0),
    selected          INTEGER NOT NULL DEFAULT 1 CHECK (selected IN (0, 1)),
    placed_at         TEXT NOT NULL,
    UNIQUE (customer_id, part_id)
);
CREATE INDEX basket_lines_part ON basket_lines (part_id);
)sql";

// Ordering. Basket lines are rebuilt with AUTOINCREMENT so that the number of a deleted or
// ordered line is never given to a new one: a client still showing the old line must not mark
// or delete the new one by it. Orders keep their lines' values and amounts as the basket showed
// them when the order was saved (prices in kuruş, quantities in thousandths), so later changes
// to parts or prices do not change an order. Delivery kinds, cargo kinds and the cargo
// companies of each kind are the wholesaler's lists; `position` orders them as the client lists
// them. The overdue balance is what the accounting system last reported per customer.
constexpr const char *kMigration3 = R"sql(
CREATE TABLE basket_lines_v3 (
    id                INTEGER PRIMARY KEY AUTOINCREMENT,
    customer_id       INTEGER NOT NULL REFERENCES customers (id) ON DELETE CASCADE,
    part_id           INTEGER NOT NULL REFERENCES parts (id),
    barcode           TEXT NOT NULL,
    part_name         TEXT NOT NULL,
    quantity_milli    INTEGER NOT NULL CHECK (quantity_milli > 0 AND quantity_milli <= 100000000),
    vat_rate          REAL NOT NULL CHECK (vat_rate >= 0 AND vat_rate <= 100),
    unit_price_cents  INTEGER NOT NULL CHECK (unit_price_cents >= 0),
    disc1             REAL NOT NULL DEFAULT 0 CHECK (disc1 >= 0 AND disc1 <= 100),
    disc2             REAL NOT NULL DEFAULT 0 CHECK (disc2 >= 0 AND disc2 <= 100),
    disc3             REAL NOT NULL DEFAULT 0 CHECK (disc3 >= 0 AND disc3 <= 100),
    disc4             REAL NOT NULL DEFAULT 0 CHECK (disc4 >= 0 AND disc4 <= 100),
    placed_by         INTEGER NOT NULL REFERENCES users (id),
    campaign          INTEGER NOT NULL DEFAULT 0 CHECK (campaign >= 0),
    selected          INTEGER NOT NULL DEFAULT 1 CHECK (selected IN (0, 1)),
    placed_at         TEXT NOT NULL,
    UNIQUE (customer_id, part_id)
);
INSERT INTO basket_lines_v3
    (id, customer_id, part_id, barcode, part_name, quantity_milli, vat_rate, unit_price_cents,
     disc1, disc2, disc3, disc4, placed_by, campaign, selected, placed_at)
SELECT id, customer_id, part_id, barcode, part_name, quantity_milli, vat_rate, unit_price_cents,
       disc1, disc2, disc3, disc4, placed_by, campaign, selected, placed_at
FROM basket_lines;
DROP TABLE basket_lines;
ALTER TABLE basket_lines_v3 RENAME TO basket_lines;
CREATE INDEX basket_lines_part ON basket_lines (part_id);

-- Who deleted which basket line, with the text the client described it by.
CREATE TABLE basket_deletions (
    id          INTEGER PRIMARY KEY,
    deleted_at  TEXT NOT NULL,
    user_id     INTEGER NOT NULL,
    customer_id INTEGER NOT NULL,
    line_id     INTEGER NOT NULL,
    part_id     INTEGER NOT NULL,
    line_text   TEXT NOT NULL
);

CREATE TABLE delivery_kinds (
    id       INTEGER PRIMARY KEY,
    name     TEXT NOT NULL,
    position INTEGER NOT NULL
);

CREATE TABLE cargo_kinds (
    id       INTEGER PRIMARY KEY,
    name     TEXT NOT NULL,
    position INTEGER NOT NULL
);

-- A company as offered under one cargo kind; names need not be unique, the id tells them apart.
CREATE TABLE cargo_companies (
    id            INTEGER PRIMARY KEY,
    cargo_kind_id INTEGER NOT NULL REFERENCES cargo_kinds (id),
    name          TEXT NOT NULL,
    warning       TEXT NOT NULL DEFAULT '',
    position      INTEGER NOT NULL
);
CREATE INDEX cargo_companies_kind ON cargo_companies (cargo_kind_id, position);

CREATE TABLE orders (
    id               INTEGER PRIMARY KEY AUTOINCREMENT,
    customer_id      INTEGER NOT NULL REFERENCES customers (id),
    placed_at        TEXT NOT NULL,
    delivery_kind_id INTEGER NOT NULL REFERENCES delivery_kinds (id),
    cargo_kind_id    INTEGER NOT NULL REFERENCES cargo_kinds (id),
    cargo_company_id INTEGER NOT NULL REFERENCES cargo_companies (id),
    placed_by        INTEGER NOT NULL REFERENCES users (id),
    placer_note      TEXT NOT NULL DEFAULT '',
    receiver_note    TEXT NOT NULL DEFAULT '',
    status           TEXT NOT NULL DEFAULT 'Beklemede',
    gross_cents      INTEGER NOT NULL,
    discount_cents   INTEGER NOT NULL,
    vat_cents        INTEGER NOT NULL,
    net_cents        INTEGER NOT NULL
);
CREATE INDEX orders_customer ON orders (customer_id);

CREATE TABLE order_lines (
    id               INTEGER PRIMARY KEY,
    order_id         INTEGER NOT NULL REFERENCES orders (id) ON DELETE CASCADE,
    basket_line_id   INTEGER NOT NULL,
    part_id          INTEGER NOT NULL REFERENCES parts (id),
    barcode          TEXT NOT NULL,
    part_name        TEXT NOT NULL,
    quantity_milli   INTEGER NOT NULL CHECK (quantity_milli > 0),
    unit_price_cents INTEGER NOT NULL,
    disc1            REAL NOT NULL,
    disc2            REAL NOT NULL,
    disc3            REAL NOT NULL,
    disc4            REAL NOT NULL,
    vat_rate         REAL NOT NULL,
    placed_by        INTEGER NOT NULL REFERENCES users (id),
    campaign         INTEGER NOT NULL,
    gross_cents      INTEGER NOT NULL,
    discount_cents   INTEGER NOT NULL,
    net_unit_cents   INTEGER NOT NULL,
    net_cents        INTEGER NOT NULL,
    vat_cents        INTEGER NOT NULL,
    total_cents      INTEGER NOT NULL,
    delivered_milli  INTEGER NOT NULL DEFAULT 0,
    remaining_milli  INTEGER NOT NULL
);
CREATE INDEX order_lines_order ON order_lines (order_id);
CREATE INDEX order_lines_part ON order_lines (part_id);

CREATE TABLE overdue_balances (
    customer_id  INTEGER PRIMARY KEY REFERENCES customers (id) ON DELETE CASCADE,
    amount_cents INTEGER NOT NULL CHECK (amount_cents >= 0),
    days         INTEGER NOT NULL CHECK (days >= 0)
);

INSERT INTO delivery_kinds (id, name, position) VALUES
    (1, 'Gel Al', 1), (2, 'Adrese Teslim', 2), (3, 'Kargo ile', 3);
INSERT INTO cargo_kinds (id, name, position) VALUES
    (1, 'Alıcı Ödemeli', 1), (2, 'Gönderici Ödemeli', 2), (3, 'Anlaşmalı Kargo', 3);
INSERT INTO cargo_companies (id, cargo_kind_id, name, warning, position) VALUES
    (1, 1, 'ARAS KARGO', 'Cumartesi teslimat yapılmaz.', 1),
    (2, 1, 'YURTİÇİ KARGO', '', 2),
    (3, 1, 'MNG KARGO', '', 3),
    (4, 1, 'ŞEHİR İÇİ KURYE', 'Yalnız Avrupa yakası, aynı gün teslim.', 4),
    (5, 1, 'ŞEHİR İÇİ KURYE', 'Yalnız Anadolu yakası, ertesi gün teslim.', 5),
    (6, 2, 'ARAS KARGO', 'Cumartesi teslimat yapılmaz.', 1),
    (7, 2, 'YURTİÇİ KARGO', '', 2),
    (8, 2, 'SÜRAT KARGO', 'Saat 15:00''ten sonraki siparişler ertesi gün çıkar.', 3),
    (9, 3, 'MNG KARGO', 'Anlaşmalı fiyat: desi başı 45,00 TL.', 1),
    (10, 3, 'PTT KARGO', '', 2);
)sql";

// Passwords are kept only as slow salted hashes (the plain column goes after they are made),
// and sessions by the hash of their token. Times of sessions are seconds since the epoch.
constexpr const char *kMigration4 = R"sql(
ALTER TABLE users ADD COLUMN password_hash TEXT NOT NULL DEFAULT '';

CREATE TABLE sessions (
    token_hash   TEXT PRIMARY KEY,
    user_id      INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    created_at   INTEGER NOT NULL,
    last_used_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX sessions_user ON sessions (user_id);
)sql";

// Order balances and the customer's account documents. An order line keeps the unit price it
// was ordered at (first_price_cents) when a salesperson later changes the price of its balance;
// an order carries the salesperson's note beside the placer's and the receiver's.
constexpr const char *kMigration5 = R"sql(
ALTER TABLE orders ADD COLUMN salesperson_note TEXT NOT NULL DEFAULT '';
ALTER TABLE order_lines ADD COLUMN first_price_cents INTEGER NOT NULL DEFAULT 0;
UPDATE order_lines SET first_price_cents = unit_price_cents;

-- The customer's account: every document that moved it, in one numbering, so the statement is
-- one ordered read and a statement row's IDNO names its document. Invoices keep their lines'
-- values and amounts as they were issued; collections and payments their items; a card payment
-- through the virtual POS what its receipt shows. Money in kuruş, quantities in thousandths,
-- times in local time "YYYY-MM-DDTHH:MM:SS".
CREATE TABLE account_documents (
    id             INTEGER PRIMARY KEY,
    customer_id    INTEGER NOT NULL REFERENCES customers (id),
    kind           TEXT NOT NULL,
    document_no    TEXT NOT NULL,
    dated_at       TEXT NOT NULL,
    debit_cents    INTEGER NOT NULL DEFAULT 0 CHECK (debit_cents >= 0),
    credit_cents   INTEGER NOT NULL DEFAULT 0 CHECK (credit_cents >= 0),
    note           TEXT NOT NULL DEFAULT '',
    salesperson_id INTEGER REFERENCES salespeople (id)
);
CREATE INDEX account_documents_customer ON account_documents (customer_id, dated_at, id);

CREATE TABLE invoices (
    document_id  INTEGER PRIMARY KEY REFERENCES account_documents (id) ON DELETE CASCADE,
    due_days     INTEGER NOT NULL DEFAULT 0 CHECK (due_days >= 0),
    waybill_no   TEXT NOT NULL DEFAULT '',
    waybill_at   TEXT,
    order_no     TEXT NOT NULL DEFAULT '',
    order_at     TEXT
);

CREATE TABLE invoice_lines (
    id               INTEGER PRIMARY KEY,
    document_id      INTEGER NOT NULL REFERENCES account_documents (id) ON DELETE CASCADE,
    part_id          INTEGER NOT NULL REFERENCES parts (id),
    part_name        TEXT NOT NULL,
    quantity_milli   INTEGER NOT NULL CHECK (quantity_milli > 0),
    unit_price_cents INTEGER NOT NULL CHECK (unit_price_cents >= 0),
    disc1            REAL NOT NULL DEFAULT 0,
    disc2            REAL NOT NULL DEFAULT 0,
    disc3            REAL NOT NULL DEFAULT 0,
    disc4            REAL NOT NULL DEFAULT 0,
    vat_rate         REAL NOT NULL,
    gross_cents      INTEGER NOT NULL,
    discount_cents   INTEGER NOT NULL,
    net_unit_cents   INTEGER NOT NULL,
    net_cents        INTEGER NOT NULL,
    vat_cents        INTEGER NOT NULL,
    total_cents      INTEGER NOT NULL,
    note             TEXT NOT NULL DEFAULT ''
);
CREATE INDEX invoice_lines_document ON invoice_lines (document_id, id);
CREATE INDEX invoice_lines_part ON invoice_lines (part_id);

-- One row per means of a collection or payment: cash, a cheque, a card slip…
CREATE TABLE collection_items (
    id           INTEGER PRIMARY KEY,
    document_id  INTEGER NOT NULL REFERENCES account_documents (id) ON DELETE CASCADE,
    means        TEXT NOT NULL,
    due_at       TEXT NOT NULL,
    amount_cents INTEGER NOT NULL CHECK (amount_cents >= 0),
    note         TEXT NOT NULL DEFAULT '',
    reference    TEXT NOT NULL DEFAULT ''
);
CREATE INDEX collection_items_document ON collection_items (document_id, id);

-- id is the virtual-POS serial; the card number is kept only masked.
CREATE TABLE card_payments (
    id            INTEGER PRIMARY KEY,
    document_id   INTEGER NOT NULL UNIQUE REFERENCES account_documents (id) ON DELETE CASCADE,
    paid_at       TEXT NOT NULL,
    amount_cents  INTEGER NOT NULL CHECK (amount_cents > 0),
    card_holder   TEXT NOT NULL,
    masked_number TEXT NOT NULL,
    approval_code TEXT NOT NULL,
    installments  INTEGER NOT NULL DEFAULT 1 CHECK (installments >= 1)
);
)sql";

// Runs after migration 4 has added password_hash, inside migrate's transaction. It reads every
// user with a non-empty plain password into memory first, then writes each hash, then drops the
// plain column. Users whose plain password is empty are not read and keep the column default of an
// empty hash.
void hashStoredPasswords(SqliteDatabase &db) {
    std::vector<std::pair<std::int64_t, std::string>> users;
    {
        // The braces end this statement before the UPDATE and the DROP COLUMN run on the same
        // connection.
        SqliteStatement st(db.handle(), "SELECT id, password FROM users WHERE password <> ''");
        while (st.step())
            users.emplace_back(st.integer(0), std::string(st.text(1)));
    }
    // ?1 is the user's id and ?2 the hash, bound in that order below.
    SqliteStatement update(db.handle(), "UPDATE users SET password_hash = ?2 WHERE id = ?1");
    for (const auto &[id, password] : users)
        update.bind(1, id).bind(2, hashPassword(password)).run();
    // Dropped only after every hash is written; with the version recorded in the same transaction,
    // the column and the version 4 mark are written together.
    db.exec("ALTER TABLE users DROP COLUMN password");
}

// One step of the schema: its SQL, then an optional C++ step run on the same connection right
// after that SQL.
struct Migration {
    int version;
    const char *sql;
    // Null for every entry except version 4, whose step hashes passwords.
    void (*after)(SqliteDatabase &) = nullptr; // work SQL alone cannot do
};

// Append only: a database at version N gets every migration after N.
constexpr Migration kMigrations[] = {
    {1, kMigration1},
    {2, kMigration2},
    {3, kMigration3},
    {4, kMigration4, hashStoredPasswords},
    {5, kMigration5},
    {6, kSignInFailuresTable},
    {7, kRequestKeysTable},
};
// The table length has to equal kSchemaVersion, so adding an entry without raising the constant,
// or the reverse, fails to compile.
static_assert(std::size(kMigrations) == kSchemaVersion);

} // namespace

// Per-connection setup. Every connection that changes parts needs it, because the triggers call
// the two functions registered here.
void configureConnection(SqliteDatabase &db) {
    // A statement that finds the database locked keeps retrying for up to 5000 ms before failing
    // with SQLITE_BUSY.
    sqlite3_busy_timeout(db.handle(), 5000);
    // SQLite leaves foreign keys off on each new connection; without this the REFERENCES clauses
    // and the ON DELETE CASCADE rules of the schema are not enforced.
    db.exec("PRAGMA foreign_keys = ON");
    // DETERMINISTIC states that equal arguments give equal results, which the contentless index's
    // delete needs. INNOCUOUS lets the functions run from triggers when the schema is not trusted.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // An argument count of -1 accepts any number of arguments, so the same two functions take
    // seven code columns and two name columns. A registration failure throws with SQLite's message
    // for the connection.
    if (sqlite3_create_function_v2(db.handle(), "store_code_keys", -1, flags, nullptr, sqlCodeKeys,
                                   nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function_v2(db.handle(), "store_fold_names", -1, flags, nullptr,
                                   sqlFoldNames, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw StoreError(std::string("cannot register store functions: ") +
                         sqlite3_errmsg(db.handle()));
}

// Every step from the current version up to the last runs inside the one transaction opened here,
// which is committed only after the last entry.
void migrate(SqliteDatabase &db) {
    Transaction tx(db);
    // user_version is 0 on a database no migration has touched yet.
    const auto current = db.queryInteger("PRAGMA user_version");
    // Only a new database is stamped with the application id.
    if (current == 0)
        db.exec("PRAGMA application_id = " + std::to_string(kApplicationId));
    for (const Migration &m : kMigrations) {
        // Entries at or below the stored version already ran; a database at version 3 runs 4
        // through 7 only.
        if (m.version <= current)
            continue;
        // One exec runs the whole multi-statement SQL of the step.
        db.exec(m.sql);
        if (m.after)
            m.after(db);
        // The version is written after each step, so the value stored at commit is that of the
        // last step run.
        db.exec("PRAGMA user_version = " + std::to_string(m.version));
    }
    tx.commit();
}

// Rebuilds part_search from the current parts, as needed after the key or folding functions
// change, because the delete triggers must see the same keys the inserts produced.
void rebuildPartSearch(SqliteDatabase &db) {
    // The fts5 'delete-all' command clears the contentless index; per-row deletes would need the
    // old keys, which may no longer be reproducible.
    db.exec("INSERT INTO part_search (part_search) VALUES ('delete-all')");
    // Reinserts every part under its id as rowid, through the same column macros and functions the
    // triggers use.
    db.exec("INSERT INTO part_search (rowid, codes, names) "
            "SELECT id, store_code_keys(" PART_CODE_COLUMNS(
                "") "), "
                    "store_fold_names(" PART_NAME_COLUMNS("") ") FROM parts");
    // The fts5 'optimize' command merges the index's segments after the mass insert.
    db.exec("INSERT INTO part_search (part_search) VALUES ('optimize')");
}

} // namespace varnel::store
