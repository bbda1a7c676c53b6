/*
 * Shows a shared DataTable through a list of GridColumns: setTable and setColumns each rebuild the
 * model-to-table column map by field, and each cell accessor goes through source(), which is null
 * for a drawn column, a field the table lacks or no table. text() gives the shown string,
 * rawValue() the value to sort on, icon() the picture and number() the value to sum; on a null
 * cell they give empty text, no value and 0.
 */
#include "widgets/gridcells.h"

#include "core/formats.h"
#include "widgets/statusicons.h"

#include <QDate>
#include <QTime>

#include <charconv>
#include <cmath>

namespace varnel {

namespace {

const QDate kDayZero(1899, 12, 30);

double numberOf(const TableColumn &c, std::size_t row) {
    if (c.holdsReals())
        return c.reals[row];
    if (c.holdsIntegers())
        return static_cast<double>(c.ints[row]);
    return 0.0;
}

QString dateText(double days, bool withTime) {
    double whole = std::floor(days);
    // The fraction of a day becomes milliseconds: 45000.75 gives whole 45000 and ms 64,800,000,
    // shown as 18:00.
    qint64 ms = std::llround((days - whole) * 86'400'000.0);
    // Rounding can reach a whole day: 2.9999999999 gives ms 86,400,000, so it becomes day 3 at
    // 00:00 rather than an invalid time.
    if (ms >= 86'400'000) {
        whole += 1;
        ms -= 86'400'000;
    }
    const QDate date = kDayZero.addDays(static_cast<qint64>(whole));
    QString text = date.toString(QStringLiteral("dd.MM.yyyy"));
    if (withTime)
        text += QLatin1Char(' ') +
                QTime::fromMSecsSinceStartOfDay(int(ms)).toString(QStringLiteral("HH:mm"));
    return text;
}

QString valueText(const TableColumn &c, std::size_t row) {
    switch (c.type) {
    case ColumnType::Int32:
    case ColumnType::Int64:
        return QString::number(c.ints[row]);
    case ColumnType::Bool:
        return c.ints[row] ? QStringLiteral("Evet") : QStringLiteral("Hayır");
    case ColumnType::Float64:
        return formatAmount(c.reals[row]);
    case ColumnType::Date:
        return dateText(c.reals[row], false);
    case ColumnType::DateTime:
        return dateText(c.reals[row], true);
    case ColumnType::String:
        return QString::fromStdString(c.texts[row]);
    }
    return {};
}

} // namespace

std::int64_t integerOf(const TableColumn &c, std::size_t row) {
    if (c.holdsIntegers())
        return c.ints[row];
    if (c.holdsReals())
        return static_cast<std::int64_t>(c.reals[row]);
    std::int64_t value = 0;
    const std::string &t = c.texts[row];
    // from_chars stops at the first non-digit, so "12ab" gives 12, and leaves value at 0 when the
    // text starts with a space, a plus sign or a letter.
    std::from_chars(t.data(), t.data() + t.size(), value);
    return value;
}

void GridCells::setTable(std::shared_ptr<const DataTable> table) {
    m_table = std::move(table);
    mapColumns();
}

void GridCells::setColumns(const GridColumns &columns) {
    m_columns = columns;
    mapColumns();
}

void GridCells::setColumnShown(int column, bool shown) {
    if (column >= 0 && column < m_columns.size())
        m_columns[column].shown = shown;
}

void GridCells::mapColumns() {
    // Every model column starts at -1; with no table all stay -1, which keeps source() from
    // reaching into a null table.
    m_tableColumns.assign(m_columns.size(), -1);
    if (!m_table)
        return;
    for (int i = 0; i < m_columns.size(); ++i) {
        // A drawn column has no field and stays -1, as does a field the table lacks.
        if (m_columns[i].field.isEmpty())
            continue;
        if (auto index = m_table->columnIndex(m_columns[i].field.toStdString()))
            m_tableColumns[i] = int(*index);
    }
}

int GridCells::tableColumn(int column) const {
    return (column >= 0 && std::size_t(column) < m_tableColumns.size()) ? m_tableColumns[column]
                                                                        : -1;
}

const TableColumn *GridCells::source(int column) const {
    const int tc = tableColumn(column);
    return tc < 0 ? nullptr : &m_table->column(std::size_t(tc));
}

bool GridCells::showsStoredText(int column) const {
    const TableColumn *c = source(column);
    return c && c->type == ColumnType::String && !isIconDisplay(m_columns[column].display);
}

int GridCells::firstShownColumn() const {
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].shown)
            return c;
    return -1;
}

QString GridCells::text(int column, std::size_t row) const {
    const TableColumn *c = source(column);
    // Null cells show nothing in every display, the icon texts below included.
    if (!c || c->nulls[row])
        return {};
    switch (m_columns[column].display) {
    case ColumnDisplay::StatusIcon:
        return stockStatusDescription(int(integerOf(*c, row)));
    case ColumnDisplay::PictureIcon:
        return integerOf(*c, row) ? QStringLiteral("Var") : QStringLiteral("Yok");
    case ColumnDisplay::NewIcon:
        return integerOf(*c, row) ? QStringLiteral("Evet") : QStringLiteral("Hayır");
    case ColumnDisplay::CampaignIcon:
        // A campaign cell of 0 has empty text, where the other marks show a word for "no".
        return integerOf(*c, row) ? QStringLiteral("Evet") : QString();
    case ColumnDisplay::CheckBox:
        // Only exactly 1 counts as ticked here: 2 shows Hayır, while the icon displays take any
        // nonzero value.
        return integerOf(*c, row) == 1 ? QStringLiteral("Evet") : QStringLiteral("Hayır");
    default:
        return valueText(*c, row);
    }
}

QVariant GridCells::rawValue(int column, std::size_t row) const {
    const TableColumn *c = source(column);
    if (!c || c->nulls[row])
        return {};
    // Integers come out as qint64 and reals as double, so sorting compares numbers, not formatted
    // texts.
    if (c->holdsIntegers())
        return QVariant::fromValue<qint64>(c->ints[row]);
    if (c->holdsReals())
        return c->reals[row];
    return QString::fromStdString(c->texts[row]);
}

QIcon GridCells::icon(int column, std::size_t row) const {
    const TableColumn *c = source(column);
    if (!c)
        return {};
    const bool null = c->nulls[row] != 0;
    switch (m_columns[column].display) {
    case ColumnDisplay::StatusIcon: {
        // Drawing a status pixmap per paint would cost more than the whole cell.
        const int key = null ? -1 : int(integerOf(*c, row));
        // The cache is mutable so the const paint path can fill it; it gains one entry per
        // distinct code and is not emptied by setTable.
        auto it = m_statusIcons.find(key);
        if (it == m_statusIcons.end())
            it = m_statusIcons.insert(key, stockStatusIcon(key, !null));
        return *it;
    }
    case ColumnDisplay::PictureIcon:
        return !null && integerOf(*c, row) ? pictureIcon() : QIcon();
    case ColumnDisplay::NewIcon:
        return !null && integerOf(*c, row) ? newItemIcon() : QIcon();
    case ColumnDisplay::CampaignIcon:
        return !null && integerOf(*c, row) ? campaignIcon() : QIcon();
    default:
        return {};
    }
}

double GridCells::number(int column, std::size_t row) const {
    const TableColumn *c = source(column);
    // A text column gives 0 here, since numberOf handles only integers and reals.
    return (!c || c->nulls[row]) ? 0.0 : numberOf(*c, row);
}

} // namespace varnel
