/*
 * Computes the table row numbers a grid shows, in order. filteredRows clears the rows each
 * column's filter rejects, sortRows stable-sorts the survivors on one column's raw values, and
 * distinctValues lists the shown texts a filter can offer. Filters compare the text GridCells
 * shows for a cell, while sorting uses raw integers, reals or Turkish fold keys. The only state is
 * the sort column, the sort order and the filter map; every call recomputes from the table.
 */
#include "widgets/rowordering.h"

#include "widgets/turkishtext.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace varnel {

namespace {

// Ascending order of raw values with nulls first; descending is its mirror.
template <typename Less>
void sortByKey(std::vector<int> &rows, const std::vector<std::uint8_t> &nulls, Qt::SortOrder order,
               Less less) {
    // A null sorts before any value, and two nulls compare equal, so they keep their input order.
    auto ascending = [&](int a, int b) {
        const bool na = nulls[a] != 0, nb = nulls[b] != 0;
        if (na || nb)
            return na && !nb;
        return less(a, b);
    };
    // Descending swaps the arguments, which puts nulls last. Because the sort is stable, rows with
    // equal values keep their input order in both directions.
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), ascending);
    else
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return ascending(b, a); });
}

// One row per distinct raw value, in raw order (texts in Turkish order); null rows are left out
// and reported through `haveNull`.
std::vector<int> firstOfEachValue(const TableColumn &c, const std::vector<int> &rows,
                                  bool &haveNull) {
    std::vector<int> firsts;
    if (c.holdsIntegers() || c.holdsReals()) {
        std::unordered_set<double> seenReals;
        std::unordered_set<std::int64_t> seenInts;
        for (int r : rows) {
            if (c.nulls[r]) {
                haveNull = true;
                continue;
            }
            // Integer columns are deduplicated on ints and real columns on reals. The first row
            // holding each value represents it.
            const bool fresh = c.holdsIntegers() ? seenInts.insert(c.ints[r]).second
                                                 : seenReals.insert(c.reals[r]).second;
            if (fresh)
                firsts.push_back(r);
        }
        if (c.holdsIntegers())
            std::sort(firsts.begin(), firsts.end(),
                      [&c](int a, int b) { return c.ints[a] < c.ints[b]; });
        else
            std::sort(firsts.begin(), firsts.end(),
                      [&c](int a, int b) { return c.reals[a] < c.reals[b]; });
        return firsts;
    }
    std::unordered_set<std::string_view> seen;
    for (int r : rows) {
        if (c.nulls[r]) {
            haveNull = true;
            continue;
        }
        if (seen.insert(c.texts[r]).second)
            firsts.push_back(r);
    }
    // Each distinct text is folded once, not in every comparison. Equal fold keys keep their
    // first-appearance order, and the sorted rows are written back over firsts.
    std::vector<std::pair<std::u32string, int>> keyed;
    keyed.reserve(firsts.size());
    for (int r : firsts)
        keyed.emplace_back(turkishFoldKey(c.texts[r]), r);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        firsts[i] = keyed[i].second;
    return firsts;
}

} // namespace

void RowOrdering::setSort(int column, Qt::SortOrder order) {
    // Any negative column means no sort.
    m_sortColumn = column < 0 ? -1 : column;
    m_sortOrder = order;
}

void RowOrdering::clear() {
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_filters.clear();
}

// With no table, the rows never differ. A sort column without data does not count, because
// sortRows leaves such rows as they are.
bool RowOrdering::permutes() const {
    return m_cells.table() &&
           (!m_filters.isEmpty() || (m_sortColumn >= 0 && m_cells.source(m_sortColumn)));
}

std::vector<int> RowOrdering::rows() const {
    std::vector<int> rows = filteredRows(-1);
    sortRows(rows);
    return rows;
}

std::vector<int> RowOrdering::filteredRows(int skipColumn) const {
    const std::size_t n = m_cells.rowCount();
    std::vector<int> rows;
    // This is the fast path when no filter applies once skipColumn's is set aside: every row in
    // table order.
    if (m_filters.isEmpty() || (m_filters.size() == 1 && m_filters.contains(skipColumn))) {
        rows.resize(n);
        for (std::size_t r = 0; r < n; ++r)
            rows[r] = int(r);
        return rows;
    }
    // Each applied filter can only clear entries. For example, with filters on columns 2 and 5 and
    // skipColumn 5, only column 2's filter narrows the rows.
    std::vector<char> keep(n, 1);
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it)
        if (it.key() != skipColumn)
            applyFilter(it.key(), it.value(), keep);
    rows.reserve(n);
    for (std::size_t r = 0; r < n; ++r)
        if (keep[r])
            rows.push_back(int(r));
    return rows;
}

void RowOrdering::applyFilter(int column, const QSet<QString> &allowed,
                              std::vector<char> &keep) const {
    const std::size_t n = keep.size();
    const TableColumn *c = m_cells.source(column);
    const bool nullAllowed = allowed.contains(QString());
    if (!c) { // a filter on a column without data lets only empty texts through
        if (!nullAllowed)
            std::fill(keep.begin(), keep.end(), 0);
        return;
    }
    if (m_cells.showsStoredText(column)) {
        // Shown text is the stored text: compare bytes, build no QStrings.
        std::unordered_set<std::string> bytes;
        for (const QString &s : allowed)
            bytes.insert(s.toStdString());
        for (std::size_t r = 0; r < n; ++r)
            if (keep[r])
                keep[r] = c->nulls[r] ? nullAllowed : bytes.count(c->texts[r]) != 0;
        return;
    }
    // Few distinct values as a rule: format each once.
    const bool icon = isIconDisplay(m_cells.display(column));
    std::unordered_map<std::int64_t, bool> seenInts;
    std::unordered_map<double, bool> seenReals;
    // Each distinct raw key is formatted and looked up once, and later rows reuse the stored
    // answer. For example, 10,000 rows holding 3 codes need 3 calls to text.
    auto shownAllowed = [&](auto &seen, auto key, std::size_t r) {
        auto [pos, fresh] = seen.try_emplace(key, false);
        if (fresh)
            pos->second = allowed.contains(m_cells.text(column, r));
        return pos->second;
    };
    for (std::size_t r = 0; r < n; ++r) {
        if (!keep[r])
            continue;
        if (c->nulls[r])
            keep[r] = nullAllowed;
        else if (c->holdsReals() && !icon)
            keep[r] = shownAllowed(seenReals, c->reals[r], r);
        else if (c->type != ColumnType::String)
            keep[r] = shownAllowed(seenInts, integerOf(*c, r), r);
        else
            keep[r] = allowed.contains(m_cells.text(column, r));
    }
}

void RowOrdering::sortRows(std::vector<int> &rows) const {
    const TableColumn *key = m_sortColumn >= 0 ? m_cells.source(m_sortColumn) : nullptr;
    // With no sort column, or one without data, rows keep the order they came in.
    if (!key)
        return;
    if (key->holdsIntegers()) {
        const auto &v = key->ints;
        sortByKey(rows, key->nulls, m_sortOrder, [&v](int a, int b) { return v[a] < v[b]; });
    } else if (key->holdsReals()) {
        const auto &v = key->reals;
        sortByKey(rows, key->nulls, m_sortOrder, [&v](int a, int b) { return v[a] < v[b]; });
    } else {
        // keys is indexed by table row number and filled only for the listed non-null rows. Each
        // text is folded once rather than in every comparison.
        std::vector<std::u32string> keys(m_cells.rowCount());
        for (int r : rows)
            if (!key->nulls[r])
                keys[r] = turkishFoldKey(key->texts[r]);
        sortByKey(rows, key->nulls, m_sortOrder,
                  [&keys](int a, int b) { return keys[a] < keys[b]; });
    }
}

QStringList RowOrdering::distinctValues(int column, int cap) const {
    const TableColumn *c = m_cells.source(column);
    if (!c)
        return {};
    bool haveNull = false;
    // The column's own filter is skipped, so its choices do not shrink to what it already allows.
    const std::vector<int> firsts = firstOfEachValue(*c, filteredRows(column), haveNull);
    // Different raw values may show the same text: one entry per text.
    QStringList values;
    QSet<QString> seenTexts;
    auto add = [&](const QString &text) {
        if (!seenTexts.contains(text)) {
            seenTexts.insert(text);
            values.append(text);
        }
    };
    // The null entry comes first, as the empty text, and counts toward cap.
    if (haveNull)
        add(QString());
    for (int r : firsts) {
        if (cap >= 0 && values.size() >= cap)
            break;
        add(m_cells.text(column, std::size_t(r)));
    }
    // This trims only when the null entry alone exceeds cap. For example, cap 0 with nulls present
    // leaves an empty list.
    if (cap >= 0 && values.size() > cap)
        values.resize(cap);
    return values;
}

} // namespace varnel
