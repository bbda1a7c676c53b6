/*
 * Splits a list of table rows into groups by the text one column shows, orders the groups by
 * Turkish fold key, and builds the flat entry list a view shows. In that list, group rows are
 * negative numbers. Open state lives only in m_open, keyed by title. m_groups and the entries are
 * rebuilt on each group call, which must run again after a sort, a filter or a toggle. title,
 * rows, isOpen, data and summary read the groups built by the last group call.
 */
#include "widgets/rowgroups.h"

#include "core/formats.h"
#include "widgets/turkishtext.h"

#include <QFont>

#include <algorithm>

namespace varnel {

// Drops the groups and the open titles, so group must run before any group is read.
void RowGroups::setGrouping(int column, const QHash<int, bool> &summaries) {
    m_column = column;
    m_summaries = summaries;
    m_open.clear();
    m_groups.clear();
}

// byTitle maps each title to its group's index, so rows keep their shown order within a group. The
// stable sort keeps groups whose fold keys are equal in order of first appearance. For example,
// rows 5 and 2 in open group 0 and closed group 1 give entries -1, 5, 2, -2.
std::vector<int> RowGroups::group(const std::vector<int> &rows) {
    m_groups.clear();
    QHash<QString, std::size_t> byTitle;
    for (int r : rows) {
        const QString title = m_cells.text(m_column, std::size_t(r));
        auto found = byTitle.find(title);
        if (found == byTitle.end()) {
            found = byTitle.insert(title, m_groups.size());
            m_groups.push_back({title, {}});
        }
        m_groups[*found].rows.push_back(r);
    }
    std::stable_sort(m_groups.begin(), m_groups.end(), [](const Group &a, const Group &b) {
        return turkishFoldKey(a.title) < turkishFoldKey(b.title);
    });
    std::vector<int> entries;
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        // Group 0 becomes -1, so negative entries never clash with table rows, which start at 0.
        entries.push_back(-int(g) - 1);
        if (isOpen(g))
            entries.insert(entries.end(), m_groups[g].rows.begin(), m_groups[g].rows.end());
    }
    return entries;
}

void RowGroups::toggle(std::size_t group) {
    const QString &title = m_groups[group].title;
    // QSet::remove returns false when the title is absent, so one call flips the state either way.
    if (!m_open.remove(title))
        m_open.insert(title);
}

std::vector<std::size_t> RowGroups::allRows() const {
    std::vector<std::size_t> rows;
    for (const Group &g : m_groups)
        rows.insert(rows.end(), g.rows.begin(), g.rows.end());
    return rows;
}

std::size_t RowGroups::rowCount() const {
    std::size_t total = 0;
    for (const Group &g : m_groups)
        total += g.rows.size();
    return total;
}

// A column not in the summaries shows nothing. true counts the group's rows. false sums the
// column's numbers over them, and gives nothing when the column has no data.
QString RowGroups::summary(std::size_t group, int column) const {
    const auto kind = m_summaries.find(column);
    if (kind == m_summaries.end())
        return {};
    const Group &g = m_groups[group];
    if (*kind)
        return QString::number(g.rows.size());
    if (!m_cells.source(column))
        return {};
    double total = 0.0;
    for (int r : g.rows)
        total += m_cells.number(column, std::size_t(r));
    return formatAmount(total);
}

QVariant RowGroups::data(std::size_t group, int column, int role) const {
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const QString sum = summary(group, column);
    // Only the first shown column carries the title, for example "Title (12)" with a count
    // summary, or the bare title without one. Other columns show the summary alone.
    if (column != m_cells.firstShownColumn())
        return sum;
    const QString &title = m_groups[group].title;
    return sum.isEmpty() ? title : title + QStringLiteral(" (") + sum + QLatin1Char(')');
}

} // namespace varnel
