/*
 * Searches the parts catalogue and prices each matching part for one customer. A search text is
 * first bounded by checkSearchText, then stockQuery turns it into an engine-specific query: on
 * SQLite one FTS5 MATCH expression bound to a single SELECT, on PostgreSQL LIKE patterns bound to
 * one of a fixed set of SELECTs chosen by the query's shape. searchInto runs that query on a
 * pooled connection and builds each row's price columns from raw inputs selected after the shown
 * columns, writing either a DataTable or wire text from the same column list. price and picture
 * each read a single part by id.
 */
#include "catalogue.h"

#include "columns.h"
#include "textfold.h"

namespace varnel::store {

namespace {

// SQLite does not reorder the tables of a CROSS JOIN, so the FTS table stays the outer loop:
// matches are found first and each part is then looked up by rowid. ?1 is the MATCH expression.
constexpr std::string_view kSearchFrom = R"sql(FROM part_search
CROSS JOIN parts p ON p.id = part_search.rowid
JOIN brands b ON b.id = p.brand_id
JOIN part_groups g ON g.id = p.group_id
WHERE part_search MATCH ?1
LIMIT 100000)sql";
// Ties the LIMIT written in the SQL text to the constant, so changing one without the other fails
// the build.
static_assert(kMaxSearchRows == 100000, "the LIMIT above");

// What the price columns of one stock row are worked out from.
struct StockRow {
    // The price inputs of the row with the customer's extra discount applied; netCents is
    // baseCents after the discount chain and withVatCents is netCents with VAT added.
    PartPrice price;
    std::int64_t netCents = 0;
    std::int64_t withVatCents = 0;
    // Left empty when is_new is NULL, so the Y column stays NULL instead of showing 0.
    std::optional<std::int64_t> isNew;
};

using StockColumn = ResultColumn<StockRow>;
using T = ColumnType;

// Column order here is the order of the result table. Entries with an SQL expression are selected
// as they are; entries with a function are computed per row from the StockRow that searchInto
// builds from the inputs selected after them.
constexpr auto kStockColumns = std::to_array<StockColumn>({
    {"STOK_STOKNO", T::Int32, "p.id"},
    {"DURUM", T::Int32, "p.status"},
    {"OEM1", T::String, "p.oem1"},
    {"OEM2", T::String, "p.oem2"},
    {"OEM3", T::String, "p.oem3"},
    {"BARKOD", T::String, "p.part_no"},
    {"ADI", T::String, "p.name"},
    {"OEM4", T::String, "p.oem4"},
    {"FINISHKOD", T::String, "p.finish_code"},
    {"URETICIKODU", T::String, "p.maker_code"},
    {"RESIM", T::Int32, "p.has_picture"},
    {"BARKOD_BARKODNO", T::String, "p.barcode_no"},
    {"DIGERADI", T::String, "p.other_name"},
    {"DPKOD", T::String, "p.dp_code"},
    {"OEMNO", T::String, "p.oem_no"},
    {"BIRIM", T::String, "p.unit"},
    {"MARKA", T::String, "b.name"},
    {"MODEL", T::String, "p.model"},
    {"ANAGRUP", T::String, "g.name"},
    {"OZELKOD", T::String, "p.custom_code"},
    {"KALAN", T::Float64, "p.on_hand"},
    {"PKOD", T::String, "p.p_code"},
    {"KDV", T::Float64, "p.vat_rate"},
    {"ALINANSIPARIS", T::Float64, "p.ordered_in"},
    {"VERILENSIPARIS", T::Float64, "p.ordered_out"},
    {"LISTEFIYAT1", T::Float64, {}, [](const StockRow &r) -> Cell { return centsToLira(r.price.listCents); }},
    {"KAMPFIYAT", T::Float64, {}, [](const StockRow &r) -> Cell { return centsToLira(r.price.campaignCents); }},
    // The price NETFIYAT comes from, the one a dealer's line is stored at: on a campaign row
    // the campaign price.
    {"FIYAT", T::Float64, {}, [](const StockRow &r) -> Cell { return centsToLira(r.price.baseCents); }},
    {"Y", T::Int32, {}, [](const StockRow &r) -> Cell {
         return r.isNew ? Cell(*r.isNew) : Cell(std::monostate{});
     }},
    {"K", T::Int32, {}, [](const StockRow &r) -> Cell { return std::int64_t{r.price.campaign}; }},
    {"IND1", T::Float64, {}, [](const StockRow &r) -> Cell { return r.price.rates[0]; }},
    {"IND2", T::Float64, {}, [](const StockRow &r) -> Cell { return r.price.rates[1]; }},
    {"IND3", T::Float64, {}, [](const StockRow &r) -> Cell { return r.price.rates[2]; }},
    {"IND4", T::Float64, {}, [](const StockRow &r) -> Cell { return r.price.rates[3]; }},
    {"INDIRIMYAZI", T::String, {}, [](const StockRow &r) -> Cell { return discountText(r.price.rates); }},
    {"NETFIYAT", T::Float64, {}, [](const StockRow &r) -> Cell { return centsToLira(r.netCents); }},
    {"KDVDAHIL", T::Float64, {}, [](const StockRow &r) -> Cell { return centsToLira(r.withVatCents); }},
});

// After the columns: what the prices are worked out from.
constexpr std::string_view kStockInputs =
    "p.list_price_cents, p.campaign_price_cents, p.disc1, p.disc2, p.disc3, p.disc4, "
    "p.vat_rate, p.is_new";

// Built once on first use; the function-local static makes the first call's initialisation
// thread-safe.
const std::string &searchSql() {
    static const std::string sql = selectSql(kStockColumns, kStockInputs, kSearchFrom);
    return sql;
}

// One SELECT for each shape of search: with or without a code key, and 0 to kMaxSearchWords
// name words, so that every shape is prepared once per connection. The rows come in part
// order, as SQLite's index gives them; "p.id + 0" sorts the matches instead of walking the
// primary key in order and testing every part, which the planner prefers under a LIMIT and
// which reads the whole table for a rare match.
const std::string &postgresSearchSql(bool code, std::size_t words) {
    // Laid out as withCode * (kMaxSearchWords + 1) + n: with kMaxSearchWords = 8 there are 18
    // statements, and a code key with two name words is entry 1 * 9 + 2 = 11.
    static const auto sqls = [] {
        std::array<std::string, 2 * (kMaxSearchWords + 1)> all;
        for (int withCode = 0; withCode < 2; ++withCode) {
            for (std::size_t n = 0; n <= kMaxSearchWords; ++n) {
                std::string where;
                int parameter = 0;
                // Placeholders are numbered in the order stockQuery pushes its parameters: the
                // code key first as ?1, then each name word, so with a code and two words the
                // words are ?2 and ?3.
                if (withCode)
                    where = "p.search_codes LIKE ?" + std::to_string(++parameter);
                if (n > 0) {
                    if (!where.empty())
                        where += " OR ";
                    where += '(';
                    for (std::size_t w = 0; w < n; ++w) {
                        if (w > 0)
                            where += " AND ";
                        where += "p.search_names LIKE ?" + std::to_string(++parameter);
                    }
                    where += ')';
                }
                const std::string from = "FROM parts p\n"
                                         "JOIN brands b ON b.id = p.brand_id\n"
                                         "JOIN part_groups g ON g.id = p.group_id\n"
                                         "WHERE " +
                                         where + "\nORDER BY p.id + 0\nLIMIT " +
                                         std::to_string(kMaxSearchRows);
                all[static_cast<std::size_t>(withCode) * (kMaxSearchWords + 1) + n] =
                    selectSql(kStockColumns, kStockInputs, from);
            }
        }
        return all;
    }();
    // `words` must not exceed kMaxSearchWords or the index runs past the array; stockQuery checks
    // this before calling.
    return sqls[(code ? 1 : 0) * (kMaxSearchWords + 1) + words];
}

// A LIKE pattern that finds `text` anywhere; backslash is PostgreSQL's escape character.
std::string containsPattern(std::string_view text) {
    // Escapes LIKE's wildcards and the escape character itself, so "50%_A" becomes "%50\%\_A%" and
    // matches those characters literally.
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

constexpr std::string_view kExtraDiscountSql = "SELECT extra_discount FROM customers WHERE id = ?1";

// Customer 0 and a customer without a row both give no extra discount.
double extraDiscount(Pool::Lease &conn, std::int32_t customer) {
    if (customer == 0)
        return 0;
    Statement &st = conn->prepared(kExtraDiscountSql);
    StatementUse use(st);
    st.bind(1, static_cast<std::int64_t>(customer));
    return st.step() ? st.number(0) : 0;
}

// Placeholders are bound from 1 in the order of `parameters`, matching the numbering of the chosen
// SELECT.
void bindAll(Statement &st, const std::vector<std::string> &parameters) {
    int index = 0;
    for (const std::string &p : parameters)
        st.bind(++index, std::string_view(p));
}

// Wraps the text in double quotes and doubles any inner quote, so a"b becomes "a""b" and FTS5
// reads it as one string, never as query syntax.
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
    // Bytes of 0x80 and above count as non-blank, so the bytes of multibyte UTF-8 letters stay
    // inside their word.
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F;
}

// The words of a folded text, split at blanks.
template <class F> void forEachWord(std::string_view folded, F f) {
    // Each pass skips a run of blanks, then takes the following run of non-blanks; trailing blanks
    // give an empty run and no call to `f`.
    std::size_t pos = 0;
    while (pos < folded.size()) {
        while (pos < folded.size() && isBlank(folded[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < folded.size() && !isBlank(folded[pos]))
            ++pos;
        if (pos > start)
            f(folded.substr(start, pos - start));
    }
}

std::string foldSearchText(std::string_view text) {
    std::string folded = foldToLatinUpper(text);
    // A pasted no-break space separates words like a blank.
    for (std::size_t pos; (pos = folded.find("\xC2\xA0")) != std::string::npos;)
        folded.replace(pos, 2, " ");
    return folded;
}

// Bounds the work of one search before any of it is done.
void checkSearchText(std::string_view text) {
    // The byte check comes first and avoids scanning huge inputs: a UTF-8 character takes at most
    // 4 bytes, so a text of 100 characters or fewer is never over 400 bytes. The word count
    // includes short words that the search later ignores.
    if (text.size() > kMaxSearchCharacters * 4 || utf8Length(text) > kMaxSearchCharacters)
        throw Refused("Arama metni en fazla " + std::to_string(kMaxSearchCharacters) +
                      " karakter olabilir.");
    std::size_t words = 0;
    forEachWord(foldSearchText(text), [&](std::string_view) { ++words; });
    if (words > kMaxSearchWords)
        throw Refused("Arama metni en fazla " + std::to_string(kMaxSearchWords) +
                      " kelime olabilir.");
}

} // namespace

// With list 10000 and campaign 0 the base is 10000 and campaign is false; with campaign 8000 the
// base is 8000. The customer's extra discount only fills a fourth rate that is zero, so a part's
// own fourth rate takes precedence over it.
PartPrice partPrice(std::int64_t listCents, std::int64_t campaignCents,
                    const DiscountChain &partRates, double extra, double vatRate) {
    PartPrice p;
    p.listCents = listCents;
    p.campaignCents = campaignCents;
    p.campaign = campaignCents > 0;
    p.baseCents = p.campaign ? campaignCents : listCents;
    p.rates = partRates;
    if (p.rates[3] == 0)
        p.rates[3] = extra;
    p.vatRate = vatRate;
    return p;
}

template <class Sink>
void CatalogueStore::searchInto(Sink &sink, std::string_view text, std::int32_t customer) {
    // Limits are checked before a connection is taken; a text with nothing searchable returns with
    // the sink left as it came, with columns but no rows.
    checkSearchText(text);
    const auto query = stockQuery(m_pool.engine(), text);
    if (!query)
        return;
    auto conn = m_pool.acquire();
    const double extra = extraDiscount(conn, customer);

    Statement &st = conn->prepared(*query->sql);
    StatementUse use(st);
    bindAll(st, query->parameters);
    // `in` is the index of the first input column, which follows kStockInputs: list and campaign
    // cents, the four rates, the VAT rate and is_new, at in through in + 7.
    fillTable(sink, st, kStockColumns, [extra](Statement &s, int in) {
        StockRow row;
        row.price = partPrice(s.integer(in), s.integer(in + 1),
                              {s.number(in + 2), s.number(in + 3), s.number(in + 4),
                               s.number(in + 5)},
                              extra, s.number(in + 6));
        // The discount chain applies to the base price, and VAT is then added to the discounted
        // amount.
        row.netCents = discountedCents(row.price.baseCents, row.price.rates);
        row.withVatCents = withVatCents(row.netCents, row.price.vatRate);
        if (!s.isNull(in + 7))
            row.isNew = s.integer(in + 7);
        return row;
    });
}

DataTable CatalogueStore::search(std::string_view text, std::int32_t customer) {
    // Starting from the column layout keeps the columns in place even when the search matches
    // nothing.
    DataTable table = emptyTable(kStockColumns);
    searchInto(table, text, customer);
    return table;
}

wire::TableText CatalogueStore::searchText(std::string_view text, std::int32_t customer) {
    wire::TableWriter writer = tableWriter(kStockColumns);
    searchInto(writer, text, customer);
    return std::move(writer).finish();
}

// Runs the same check and query as search but skips the extra discount, the pricing and the sink,
// so only the query and value reads are measured.
std::size_t CatalogueStore::searchBare(std::string_view text) {
    checkSearchText(text);
    const auto query = stockQuery(m_pool.engine(), text);
    if (!query)
        return 0;
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(*query->sql);
    StatementUse use(st);
    bindAll(st, query->parameters);
    // Every value is read in its own kind, as any server answering the query must.
    std::size_t rows = 0;
    while (st.step()) {
        ++rows;
        for (int c = 0, columns = st.columnCount(); c < columns; ++c) {
            switch (st.kind(c)) {
            case ValueKind::Integer: st.integer(c); break;
            case ValueKind::Number: st.number(c); break;
            case ValueKind::Text: st.text(c); break;
            default: break;
            }
        }
    }
    return rows;
}

// The extra discount is read before the part, so it is queried even for an unknown part.
std::optional<PartPrice> CatalogueStore::price(std::int32_t part, std::int32_t customer) {
    static constexpr std::string_view kSql =
        "SELECT list_price_cents, campaign_price_cents, disc1, disc2, disc3, disc4, vat_rate "
        "FROM parts WHERE id = ?1";
    auto conn = m_pool.acquire();
    const double extra = extraDiscount(conn, customer);
    Statement &st = conn->prepared(kSql);
    StatementUse use(st);
    st.bind(1, static_cast<std::int64_t>(part));
    if (!st.step())
        return std::nullopt;
    return partPrice(st.integer(0), st.integer(1),
                     {st.number(2), st.number(3), st.number(4), st.number(5)}, extra,
                     st.number(6));
}

std::optional<Picture> CatalogueStore::picture(std::int32_t part) {
    // The inner JOIN leaves no row when the part has no picture_id or its picture row is missing,
    // which gives nullopt as for an unknown part.
    static constexpr std::string_view kSql =
        "SELECT pic.bytes, pic.content_type FROM parts p "
        "JOIN pictures pic ON pic.id = p.picture_id WHERE p.id = ?1";
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(kSql);
    StatementUse use(st);
    st.bind(1, static_cast<std::int64_t>(part));
    if (!st.step())
        return std::nullopt;
    return Picture{std::string(st.blob(0)), std::string(st.text(1))};
}

// With a code key K of three or more characters and name words FREN, DISK and A, the result is
// codes : "K" OR names : ("FREN" AND "DISK"); A is dropped as too short.
std::optional<std::string> stockMatchExpression(std::string_view text) {
    const std::string folded = foldSearchText(text);

    std::string expr;
    if (const std::string key = codeKey(folded); key.size() >= 3)
        expr = "codes : " + ftsString(key);

    std::string names;
    forEachWord(folded, [&](std::string_view word) {
        // Length is counted in characters rather than bytes, so a two-letter word of multibyte
        // letters is still dropped.
        if (utf8Length(word) < 3)
            return;
        names += names.empty() ? "names : (" : " AND ";
        names += ftsString(word);
    });
    if (!names.empty()) {
        names += ')';
        if (!expr.empty())
            expr += " OR ";
        expr += names;
    }
    if (expr.empty())
        return std::nullopt;
    return expr;
}

std::string_view stockSearchSql() {
    return searchSql();
}

std::optional<StockQuery> stockQuery(Engine engine, std::string_view text) {
    if (engine == Engine::SQLite) {
        auto match = stockMatchExpression(text);
        if (!match)
            return std::nullopt;
        return StockQuery{&searchSql(), {std::move(*match)}};
    }
    // The same keys and words as the MATCH expression: a code key of three or more
    // characters, and the name words of three or more letters.
    const std::string folded = foldSearchText(text);
    StockQuery query;
    const std::string key = codeKey(folded);
    const bool code = key.size() >= 3;
    if (code)
        query.parameters.push_back(containsPattern(key));
    forEachWord(folded, [&](std::string_view word) {
        if (utf8Length(word) >= 3)
            query.parameters.push_back(containsPattern(word));
    });
    // With a code key and three long words there are four parameters, words is 3 and the statement
    // used is entry 1 * 9 + 3. The words check keeps postgresSearchSql's index inside its array.
    const std::size_t words = query.parameters.size() - (code ? 1 : 0);
    if (query.parameters.empty() || words > kMaxSearchWords)
        return std::nullopt;
    query.sql = &postgresSearchSql(code, words);
    return query;
}

} // namespace varnel::store
