/*
 * Implements the store over one SQLite file. openSqliteStore checks the file's application ID and
 * schema version, migrates older files, switches to WAL and seeds a connection pool. Each
 * SqliteStore call borrows a pooled connection for its duration, and the lease returns it. Stock
 * searches turn user text into a full-text MATCH expression, copy the matching part rows into a
 * DataTable in the client's column layout, and work out prices from list or campaign prices,
 * discount chains and VAT. Basket, order and lookup calls hand the borrowed database to functions
 * in other store files.
 */
#include "sqlitestore.h"

#include "basket.h"
#include "money.h"
#include "orders.h"
#include "schema.h"
#include "sqlite.h"
#include "store.h"
#include "textfold.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace varnel::store {

namespace {

// In SQLite, CROSS JOIN keeps part_search as the outer loop, so the MATCH narrows the rows before
// parts is read; part_search rowids are part IDs. Column order matters: the first 25 columns map
// one to one onto kStockColumns, and the rest are found through the kSql indices.
constexpr std::string_view kStockSearchSql = R"sql(
SELECT p.id, p.status, p.oem1, p.oem2, p.oem3, p.part_no, p.name, p.oem4, p.finish_code,
       p.maker_code, p.has_picture, p.barcode_no, p.other_name, p.dp_code, p.oem_no, p.unit,
       b.name, p.model, g.name, p.custom_code, p.on_hand, p.p_code, p.vat_rate, p.ordered_in,
       p.ordered_out,
       p.list_price_cents, p.campaign_price_cents, p.is_new, p.disc1, p.disc2, p.disc3, p.disc4
FROM part_search
CROSS JOIN parts p ON p.id = part_search.rowid
JOIN brands b ON b.id = p.brand_id
JOIN part_groups g ON g.id = p.group_id
WHERE part_search MATCH ?1
)sql";

struct ColumnDef {
    std::string_view name;
    ColumnType type;
};

// The stock table as the client reads it. The first kDirectColumns come straight from the
// SELECT, in the same order; the rest are prices worked out here.
constexpr std::array<ColumnDef, 37> kStockColumns{{
    {"STOK_STOKNO", ColumnType::Int32},
    {"DURUM", ColumnType::Int32},
    {"OEM1", ColumnType::String},
    {"OEM2", ColumnType::String},
    {"OEM3", ColumnType::String},
    {"BARKOD", ColumnType::String},
    {"ADI", ColumnType::String},
    {"OEM4", ColumnType::String},
    {"FINISHKOD", ColumnType::String},
    {"URETICIKODU", ColumnType::String},
    {"RESIM", ColumnType::Int32},
    {"BARKOD_BARKODNO", ColumnType::String},
    {"DIGERADI", ColumnType::String},
    {"DPKOD", ColumnType::String},
    {"OEMNO", ColumnType::String},
    {"BIRIM", ColumnType::String},
    {"MARKA", ColumnType::String},
    {"MODEL", ColumnType::String},
    {"ANAGRUP", ColumnType::String},
    {"OZELKOD", ColumnType::String},
    {"KALAN", ColumnType::Float64},
    {"PKOD", ColumnType::String},
    {"KDV", ColumnType::Float64},
    {"ALINANSIPARIS", ColumnType::Float64},
    {"VERILENSIPARIS", ColumnType::Float64},
    {"LISTEFIYAT1", ColumnType::Float64},
    {"KAMPFIYAT", ColumnType::Float64},
    {"FIYAT", ColumnType::Float64},
    {"Y", ColumnType::Int32},
    {"K", ColumnType::Int32},
    {"IND1", ColumnType::Float64},
    {"IND2", ColumnType::Float64},
    {"IND3", ColumnType::Float64},
    {"IND4", ColumnType::Float64},
    {"INDIRIMYAZI", ColumnType::String},
    {"NETFIYAT", ColumnType::Float64},
    {"KDVDAHIL", ColumnType::Float64},
}};
// Columns 0 to 24, p.id to p.ordered_out, are copied as they are. kSqlVat is direct column 22,
// p.vat_rate, read again for the gross price. Adding a SELECT column before list_price_cents moves
// every one of these indices.
constexpr int kDirectColumns = 25;
constexpr int kSqlListPrice = 25, kSqlCampaignPrice = 26, kSqlIsNew = 27, kSqlDisc1 = 28;
constexpr int kSqlVat = 22;

// Indexes both kQuerySql and a connection's statement slots, so the enum order must match
// kQuerySql; Count sizes both arrays.
enum class Query {
    Search,
    CustomerDiscount,
    WorkstationAccount,
    RegisterWorkstation,
    ListUsers,
    Count
};

// In the workstation query, the LEFT JOINs still return a user who has no customer or salesperson,
// with those columns NULL. The salesperson is the user's own, otherwise the customer's.
constexpr std::array<std::string_view, static_cast<std::size_t>(Query::Count)> kQuerySql{{
    kStockSearchSql,
    "SELECT extra_discount FROM customers WHERE id = ?1",
    R"sql(
SELECT u.id, u.name, u.password, u.active, u.kind, u.email,
       c.id, c.code, c.name,
       s.id, s.name, s.email, s.phone,
       (SELECT value FROM settings WHERE key = 'client_version')
FROM workstations w
JOIN users u ON u.id = w.user_id
LEFT JOIN customers c ON c.id = u.customer_id
LEFT JOIN salespeople s ON s.id = coalesce(u.salesperson_id, c.salesperson_id)
WHERE w.computer_id = ?1
)sql",
    R"sql(
INSERT INTO workstations (computer_id, user_id, registered_at)
SELECT ?1, id, strftime('%Y-%m-%d %H:%M:%S', 'now') FROM users WHERE name = ?2
ON CONFLICT (computer_id) DO UPDATE
SET user_id = excluded.user_id, registered_at = excluded.registered_at
)sql",
    R"sql(
SELECT u.name, u.kind, u.active, coalesce(c.code, ''), coalesce(c.name, s.name, '')
FROM users u
LEFT JOIN customers c ON c.id = u.customer_id
LEFT JOIN salespeople s ON s.id = u.salesperson_id
ORDER BY u.name
)sql",
}};

// Searches touch many index pages: reading them through a memory map instead of a read call
// per page roughly halves the time of a broad search. WAL makes NORMAL sync safe.
void tuneConnection(Database &db) {
    // mmap_size is in bytes, 1 GiB here; pages past that point are read the usual way.
    db.exec("PRAGMA synchronous = NORMAL; PRAGMA mmap_size = 1073741824");
}

// One connection with its prepared statements; used by one thread at a time.
class Connection {
  public:
    explicit Connection(Database db) : m_db(std::move(db)) {}

    Database &db() { return m_db; }

    // Prepares a query on its first use and keeps it for the connection's life, so later calls
    // only rebind.
    Statement &statement(Query q) {
        auto &slot = m_statements[static_cast<std::size_t>(q)];
        if (!slot)
            slot.emplace(m_db.handle(), kQuerySql[static_cast<std::size_t>(q)]);
        return *slot;
    }

  private:
    Database m_db;
    // Declared after m_db, so the statements are destroyed and finalized before the database
    // closes.
    std::array<std::optional<Statement>, static_cast<std::size_t>(Query::Count)> m_statements;
};

// SQLite connections must not be shared by threads in flight, so every call borrows one for
// its duration. Idle connections are kept for reuse; a call that finds none opens another, so
// there are as many connections as calls ever ran at once (idle ones past kMaxIdle close).
class ConnectionPool {
  public:
    static constexpr std::size_t kMaxIdle = 16;

    // Copying is deleted and no move is declared. acquire therefore relies on guaranteed copy
    // elision, and each borrowed connection goes back exactly once, when the lease is destroyed,
    // even if the call throws.
    class Lease {
      public:
        Lease(ConnectionPool &pool, std::unique_ptr<Connection> conn)
            : m_pool(pool), m_conn(std::move(conn)) {}
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        ~Lease() { m_pool.giveBack(std::move(m_conn)); }
        Connection *operator->() { return m_conn.get(); }

      private:
        ConnectionPool &m_pool;
        std::unique_ptr<Connection> m_conn;
    };

    explicit ConnectionPool(std::string path) : m_path(std::move(path)) {}

    // Reuses the most recently returned connection. A new one is opened after the lock is
    // released, so a slow open does not hold up other calls.
    Lease acquire() {
        {
            std::lock_guard lock(m_mutex);
            if (!m_idle.empty()) {
                auto conn = std::move(m_idle.back());
                m_idle.pop_back();
                return Lease(*this, std::move(conn));
            }
        }
        return Lease(*this, open());
    }

    // Without SQLITE_OPEN_CREATE the file must already exist. WAL mode is stored in the file by
    // openSqliteStore, so only per-connection settings are applied here.
    std::unique_ptr<Connection> open() const {
        Database db(m_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
        configureConnection(db);
        tuneConnection(db);
        return std::make_unique<Connection>(std::move(db));
    }

    // A connection returned while 16 are idle is dropped, and its destructor closes it.
    void giveBack(std::unique_ptr<Connection> conn) {
        std::lock_guard lock(m_mutex);
        if (m_idle.size() < kMaxIdle)
            m_idle.push_back(std::move(conn));
    }

  private:
    std::string m_path;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Connection>> m_idle;
};

// Holds all 37 client columns and no rows, so a search that matches nothing still returns the full
// layout.
DataTable emptyStockTable() {
    DataTable table;
    for (const auto &[name, type] : kStockColumns)
        table.addColumn(std::string(name), type);
    return table;
}

// Wraps the text as one full-text string and doubles each inner quote, so a"b becomes "a""b".
// Operators or quotes in the user's text are then taken literally.
std::string ftsString(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// Control characters (a NUL among them would cut the MATCH text short) count as blanks.
bool isBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above are never blank, so multibyte UTF-8 characters stay inside their
    // word.
    return u <= 0x20 || u == 0x7F;
}

class SqliteStore final : public Store {
  public:
    // The connection that openSqliteStore checked and migrated becomes the pool's first idle one.
    SqliteStore(std::string path, std::unique_ptr<Connection> first) : m_pool(std::move(path)) {
        m_pool.giveBack(std::move(first));
    }

    std::optional<TSonucBilgisi> workstationAccount(std::string_view computerId) override {
        auto conn = m_pool.acquire();
        Statement &st = conn->statement(Query::WorkstationAccount);
        StatementUse use(st);
        st.bind(1, computerId);
        // No row means the computer ID is not registered.
        if (!st.step())
            return std::nullopt;
        TSonucBilgisi a;
        a.FBILGISAYARID = std::string(computerId);
        a.FSirano = static_cast<std::int32_t>(st.integer(0));
        a.FADI = std::string(st.text(1));
        a.FSIFRE = std::string(st.text(2));
        // Normalizes any nonzero value to 1.
        a.FAKTIF = st.integer(3) != 0 ? 1 : 0;
        a.FMusteriTipi = static_cast<std::int32_t>(st.integer(4));
        a.FKullanicimail = std::string(st.text(5));
        // The customer fields keep their defaults when the user has no customer.
        if (!st.isNull(6)) {
            a.FCARINO = static_cast<std::int32_t>(st.integer(6));
            a.Fcarikod = std::string(st.text(7));
            a.FCariAdi = std::string(st.text(8));
        }
        if (!st.isNull(9)) {
            a.FSaticiNo = static_cast<std::int32_t>(st.integer(9));
            a.FSaticiAdi = std::string(st.text(10));
            a.FSaticiMail = std::string(st.text(11));
            a.FSaticiTelefon = std::string(st.text(12));
        }
        // Without a client_version setting the text is empty, from_chars fails and FVersion keeps
        // its default. Text that starts with digits, such as 12b, still yields 12.
        const std::string_view version = st.text(13);
        std::from_chars(version.data(), version.data() + version.size(), a.FVersion);
        a.FVarmi = true;
        return a;
    }

    DataTable searchStock(std::string_view text, const TSonucBilgisi &session) override {
        DataTable table = emptyStockTable();
        const auto match = stockMatchExpression(text);
        // No usable words means an empty table with its columns, and the database is not touched.
        if (!match)
            return table;
        auto conn = m_pool.acquire();

        double extraDiscount = 0;
        // The extra discount applies only to sessions tied to a customer; it stays 0 if that
        // customer is not found.
        if (session.FCARINO != 0) {
            Statement &cd = conn->statement(Query::CustomerDiscount);
            StatementUse use(cd);
            cd.bind(1, static_cast<std::int64_t>(session.FCARINO));
            if (cd.step())
                extraDiscount = cd.number(0);
        }

        Statement &st = conn->statement(Query::Search);
        StatementUse use(st);
        st.bind(1, *match);
        while (st.step()) {
            const std::size_t row = table.appendRow();
            for (int c = 0; c < kDirectColumns; ++c) {
                if (st.isNull(c))
                    continue; // appendRow left it null
                switch (kStockColumns[c].type) {
                case ColumnType::Int32:
                    table.setInteger(row, c, st.integer(c));
                    break;
                case ColumnType::Float64:
                    table.setNumber(row, c, st.number(c));
                    break;
                default:
                    table.setText(row, c, std::string(st.text(c)));
                    break;
                }
            }
            const std::int64_t list = st.integer(kSqlListPrice);
            const std::int64_t campaign = st.integer(kSqlCampaignPrice);
            DiscountChain rates{st.number(kSqlDisc1), st.number(kSqlDisc1 + 1),
                                st.number(kSqlDisc1 + 2), st.number(kSqlDisc1 + 3)};
            // A part with no fourth discount gets the customer's extra discount in that place, so
            // it shows in IND4 and counts in the net price.
            if (rates[3] == 0)
                rates[3] = extraDiscount;
            // A campaign price above zero replaces the list price as the base. With list 12000 and
            // campaign 9900 cents, the discounts apply to 9900 and K is 1; with campaign 0, they
            // apply to 12000 and K is 0. VAT at the part's rate is then added to the net.
            const std::int64_t net = discountedCents(campaign > 0 ? campaign : list, rates);
            const std::int64_t gross = withVatCents(net, st.number(kSqlVat));

            // Computed columns follow from 25 in kStockColumns order: LISTEFIYAT1, KAMPFIYAT,
            // FIYAT (the list price again), Y, K, IND1 to IND4, INDIRIMYAZI, NETFIYAT and
            // KDVDAHIL. Writing them in another order mislabels the values.
            int c = kDirectColumns;
            table.setNumber(row, c++, centsToLira(list));
            table.setNumber(row, c++, centsToLira(campaign));
            table.setNumber(row, c++, centsToLira(list));
            if (!st.isNull(kSqlIsNew))
                table.setInteger(row, c, st.integer(kSqlIsNew));
            // Y stays null for a NULL is_new, but c still advances so the later columns keep their
            // places.
            ++c;
            table.setInteger(row, c++, campaign > 0 ? 1 : 0);
            for (double rate : rates)
                table.setNumber(row, c++, rate);
            table.setText(row, c++, discountText(rates));
            table.setNumber(row, c++, centsToLira(net));
            table.setNumber(row, c++, centsToLira(gross));
        }
        return table;
    }

    std::size_t searchStockBare(std::string_view text) override {
        const auto match = stockMatchExpression(text);
        if (!match)
            return 0;
        auto conn = m_pool.acquire();
        Statement &st = conn->statement(Query::Search);
        StatementUse use(st);
        st.bind(1, *match);
        // Every value is read in its own kind, as any server answering the query must.
        std::size_t rows = 0;
        // Counts all 32 SELECT columns, not the 37 client columns; blob and NULL values are
        // skipped.
        const int columns = sqlite3_column_count(st.handle());
        while (st.step()) {
            ++rows;
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(st.handle(), c)) {
                case SQLITE_INTEGER: st.integer(c); break;
                case SQLITE_FLOAT: st.number(c); break;
                case SQLITE_TEXT: st.text(c); break;
                default: break;
                }
            }
        }
        return rows;

    }

    void registerWorkstation(std::string_view computerId, std::string_view userName) override {
        // Rejected before any connection is borrowed.
        if (computerId.empty())
            throw StoreError("a workstation needs a computer ID");
        auto conn = m_pool.acquire();
        Statement &st = conn->statement(Query::RegisterWorkstation);
        st.bind(1, computerId).bind(2, userName);
        st.run();
        // The INSERT takes the user ID from a SELECT, so an unknown user name inserts nothing and
        // no row changes. For a known computer ID, the upsert replaces its user and registration
        // time.
        if (sqlite3_changes(conn->db().handle()) == 0)
            throw StoreError("no such user: " + std::string(userName));
    }

    std::vector<UserSummary> listUsers() override {
        auto conn = m_pool.acquire();
        Statement &st = conn->statement(Query::ListUsers);
        StatementUse use(st);
        std::vector<UserSummary> users;
        while (st.step())
            users.push_back({std::string(st.text(0)), static_cast<int>(st.integer(1)),
                             st.integer(2) != 0, std::string(st.text(3)), std::string(st.text(4))});
        return users;
    }

    // Each call below borrows a connection only for that call and hands its database to a function
    // in another store file; the lease returns it even if that function throws.
    DataTable basketLines(std::int32_t customer) override {
        auto conn = m_pool.acquire();
        return readBasket(conn->db(), customer);
    }

    bool addBasketLine(const TSonucBilgisi &session, std::int32_t customer, std::int32_t part,
                       std::string_view barcode, std::string_view name,
                       const BasketLineValues &values, std::int32_t campaign) override {
        auto conn = m_pool.acquire();
        return store::addBasketLine(conn->db(), session, customer, part, barcode, name, values,
                                    campaign);
    }

    bool updateBasketLine(const TSonucBilgisi &session, std::int32_t customer, std::int32_t line,
                          const BasketLineValues &values) override {
        auto conn = m_pool.acquire();
        return store::updateBasketLine(conn->db(), session, customer, line, values);
    }

    bool markBasketLine(std::int32_t line, bool marked) override {
        auto conn = m_pool.acquire();
        return store::markBasketLine(conn->db(), line, marked);
    }

    bool deleteBasketLine(const TSonucBilgisi &session, std::int32_t customer, std::int32_t line,
                          std::string_view explanation) override {
        auto conn = m_pool.acquire();
        return store::deleteBasketLine(conn->db(), session, customer, line, explanation);
    }

    bool clearBasket(const TSonucBilgisi &session, std::int32_t customer) override {
        auto conn = m_pool.acquire();
        return store::clearBasket(conn->db(), session, customer);
    }

    DataTable deliveryKinds() override {
        auto conn = m_pool.acquire();
        return readDeliveryKinds(conn->db());
    }

    DataTable cargoKinds() override {
        auto conn = m_pool.acquire();
        return readCargoKinds(conn->db());
    }

    DataTable cargoCompanies(std::int32_t cargoKind) override {
        auto conn = m_pool.acquire();
        return readCargoCompanies(conn->db(), cargoKind);
    }

    std::string overdueWarning(std::int32_t customer) override {
        auto conn = m_pool.acquire();
        return readOverdueWarning(conn->db(), customer);
    }

    std::optional<std::int32_t> placeOrder(const TSonucBilgisi &session,
                                           const OrderRequest &request) override {
        auto conn = m_pool.acquire();
        return store::placeOrder(conn->db(), session, request);
    }

    std::vector<Order> orders(std::int32_t customer) override {
        auto conn = m_pool.acquire();
        return readOrders(conn->db(), customer);
    }

    std::optional<Picture> picture(std::int32_t part) override {
        auto conn = m_pool.acquire();
        return readPicture(conn->db(), part);
    }

  private:
    ConnectionPool m_pool;
};

} // namespace

// Builds a MATCH expression from a code condition and a names condition joined by OR. For folded
// text OIL FILTER X, the words OIL and FILTER pass and X is dropped as too short, giving names :
// ("OIL" AND "FILTER"). If codeKey yields at least 3 bytes, codes : "<key>" OR comes in front.
std::optional<std::string> stockMatchExpression(std::string_view text) {
    std::string folded = foldToLatinUpper(text);
    // A pasted no-break space separates words like a blank.
    for (std::size_t pos; (pos = folded.find("\xC2\xA0")) != std::string::npos;)
        folded.replace(pos, 2, " ");

    std::string expr;
    if (const std::string key = codeKey(folded); key.size() >= 3)
        expr = "codes : " + ftsString(key);

    std::string names;
    std::size_t pos = 0;
    // Skips a run of blanks, then takes the next run of non-blanks as a word. Trailing blanks give
    // an empty word, which the length test drops.
    while (pos < folded.size()) {
        while (pos < folded.size() && isBlank(folded[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < folded.size() && !isBlank(folded[pos]))
            ++pos;
        const std::string_view word = std::string_view(folded).substr(start, pos - start);
        if (utf8Length(word) < 3)
            continue;
        // Every kept word must match, while the whole names group is an alternative to the code
        // condition.
        names += names.empty() ? "names : (" : " AND ";
        names += ftsString(word);
    }
    if (!names.empty()) {
        names += ')';
        if (!expr.empty())
            expr += " OR ";
        expr += names;
    }
    // nullopt when neither a code key nor any word qualifies; callers then return without
    // querying.
    if (expr.empty())
        return std::nullopt;
    return expr;
}

std::string_view stockSearchSql() {
    return kStockSearchSql;
}

std::unique_ptr<Store> openSqliteStore(const std::string &path) {
    std::error_code ec;
    // The error_code overload does not throw, so a missing path, a directory or an unreadable
    // status all land here.
    if (!std::filesystem::is_regular_file(path, ec))
        throw StoreError("store database not found: " + path);

    Database db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    // Configured before migration, so migration runs with the same settings and SQL functions as
    // every later connection.
    configureConnection(db);
    std::int64_t appId = 0, version = 0;
    // A file that is not an SQLite database fails on these reads; the error is rethrown naming the
    // path.
    try {
        appId = db.queryInteger("PRAGMA application_id");
        version = db.queryInteger("PRAGMA user_version");
    } catch (const StoreError &e) {
        throw StoreError(path + " is not a store database (" + e.what() + ")");
    }
    // user_version 0, including a new empty file, is refused here, so this function never builds a
    // schema.
    if (appId != kApplicationId || version < 1)
        throw StoreError(path + " is not a store database");
    if (version > kSchemaVersion)
        throw StoreError(path + " has schema version " + std::to_string(version) +
                         ", newer than this server knows (" + std::to_string(kSchemaVersion) + ")");
    if (version < kSchemaVersion)
        migrate(db);
    if (db.queryText("PRAGMA journal_mode = WAL") != "wal")
        throw StoreError("cannot switch " + path + " to WAL journal mode");
    tuneConnection(db);
    return std::make_unique<SqliteStore>(path, std::make_unique<Connection>(std::move(db)));
}

} // namespace varnel::store
