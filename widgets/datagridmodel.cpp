#include "widgets/datagridmodel.h"

#include "core/formats.h"
#include "widgets/statusicons.h"

#include <QDate>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace varnel {

namespace {

// ---- Turkish case-free ordering -------------------------------------------------------------

constexpr char32_t kLetterBase = 0x200;
constexpr char32_t kOtherBase = 0x10000;

// Position in the Turkish alphabet (with Q, W, X), upper and lower case alike.
int turkishLetter(char32_t cp) {
    static constexpr char32_t upper[] = {U'A', U'B', U'C', U'Ç', U'D', U'E', U'F', U'G', U'Ğ',
                                         U'H', U'I', U'İ', U'J', U'K', U'L', U'M', U'N', U'O',
                                         U'Ö', U'P', U'Q', U'R', U'S', U'Ş', U'T', U'U', U'Ü',
                                         U'V', U'W', U'X', U'Y', U'Z'};
    static constexpr char32_t lower[] = {U'a', U'b', U'c', U'ç', U'd', U'e', U'f', U'g', U'ğ',
                                         U'h', U'ı', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
                                         U'ö', U'p', U'q', U'r', U's', U'ş', U't', U'u', U'ü',
                                         U'v', U'w', U'x', U'y', U'z'};
    for (int i = 0; i < int(std::size(upper)); ++i)
        if (upper[i] == cp || lower[i] == cp)
            return i;
    switch (cp) { // circumflexed vowels of Turkish words sort with their plain letters
    case U'â': case U'Â': return 0;
    case U'î': case U'Î': return 11;
    case U'û': case U'Û': return 25;
    default: return -1;
    }
}

// Punctuation < digits < letters < everything else.
char32_t foldWeight(char32_t cp) {
    if (cp >= U'0' && cp <= U'9')
        return 0x100 + (cp - U'0');
    const int letter = turkishLetter(cp);
    if (letter >= 0)
        return kLetterBase + char32_t(letter);
    if (cp < 0x80)
        return cp;
    return kOtherBase + cp;
}

// Decodes one code point of UTF-8 at `pos`; malformed bytes read as themselves.
char32_t nextCodePoint(std::string_view s, std::size_t &pos) {
    const auto b0 = static_cast<unsigned char>(s[pos++]);
    if (b0 < 0x80)
        return b0;
    int extra = (b0 >= 0xF0) ? 3 : (b0 >= 0xE0) ? 2 : (b0 >= 0xC0) ? 1 : 0;
    if (extra == 0 || pos + extra > s.size())
        return b0;
    char32_t cp = b0 & (0x3F >> extra);
    for (int i = 0; i < extra; ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(s[pos++]) & 0x3F);
    return cp;
}

bool foldedStartsWith(std::string_view utf8, const std::u32string &prefix) {
    std::size_t pos = 0;
    for (char32_t want : prefix) {
        if (pos >= utf8.size() || foldWeight(nextCodePoint(utf8, pos)) != want)
            return false;
    }
    return true;
}

// ---- Cell values ------------------------------------------------------------------------------

const QDate kDayZero(1899, 12, 30);

bool isIconDisplay(ColumnDisplay d) {
    return d == ColumnDisplay::StatusIcon || d == ColumnDisplay::PictureIcon ||
           d == ColumnDisplay::NewIcon || d == ColumnDisplay::CampaignIcon;
}

std::int64_t integerOf(const TableColumn &c, std::size_t row) {
    if (c.holdsIntegers())
        return c.ints[row];
    if (c.holdsReals())
        return static_cast<std::int64_t>(c.reals[row]);
    std::int64_t value = 0;
    const std::string &t = c.texts[row];
    std::from_chars(t.data(), t.data() + t.size(), value);
    return value;
}

double numberOf(const TableColumn &c, std::size_t row) {
    if (c.holdsReals())
        return c.reals[row];
    if (c.holdsIntegers())
        return static_cast<double>(c.ints[row]);
    return 0.0;
}

QString dateText(double days, bool withTime) {
    double whole = std::floor(days);
    qint64 ms = std::llround((days - whole) * 86'400'000.0);
    if (ms >= 86'400'000) {
        whole += 1;
        ms -= 86'400'000;
    }
    const QDate date = kDayZero.addDays(static_cast<qint64>(whole));
    QString text = date.toString(QStringLiteral("dd.MM.yyyy"));
    if (withTime)
        text += QLatin1Char(' ') + QTime::fromMSecsSinceStartOfDay(int(ms)).toString(QStringLiteral("HH:mm"));
    return text;
}

QString valueText(const TableColumn &c, std::size_t row) {
    switch (c.type) {
    case ColumnType::Int32:
    case ColumnType::Int64: return QString::number(c.ints[row]);
    case ColumnType::Bool: return c.ints[row] ? QStringLiteral("Evet") : QStringLiteral("Hayır");
    case ColumnType::Float64: return formatAmount(c.reals[row]);
    case ColumnType::Date: return dateText(c.reals[row], false);
    case ColumnType::DateTime: return dateText(c.reals[row], true);
    case ColumnType::String: return QString::fromStdString(c.texts[row]);
    }
    return {};
}

// Small badges for the flag columns, drawn once.
QIcon badge(const QColor &fill, const QString &letter) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(fill.darker(130), 2));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(3, 3, 26, 26), 6, 6);
    QFont font;
    font.setPixelSize(17);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, letter);
    return QIcon(pixmap);
}

QIcon pictureIcon() {
    static const QIcon icon = [] {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(60, 60, 60), 2));
        painter.setBrush(QColor(225, 235, 245));
        painter.drawRoundedRect(QRectF(3, 7, 26, 19), 3, 3);
        QPainterPath hill;
        hill.moveTo(5, 24);
        hill.lineTo(13, 14);
        hill.lineTo(19, 20);
        hill.lineTo(22, 17);
        hill.lineTo(27, 24);
        hill.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(60, 140, 70));
        painter.drawPath(hill);
        painter.setBrush(QColor(240, 190, 40));
        painter.drawEllipse(QPointF(22, 12), 2.5, 2.5);
        return QIcon(pixmap);
    }();
    return icon;
}

QIcon newIcon() {
    static const QIcon icon = badge(QColor(34, 150, 70), QStringLiteral("Y"));
    return icon;
}

QIcon campaignIcon() {
    static const QIcon icon = badge(QColor(205, 35, 45), QStringLiteral("%"));
    return icon;
}

// Ascending order of raw values with nulls first; descending is its mirror.
template <typename Less>
void sortRows(std::vector<int> &rows, const std::vector<std::uint8_t> &nulls, Qt::SortOrder order, Less less) {
    auto ascending = [&](int a, int b) {
        const bool na = nulls[a] != 0, nb = nulls[b] != 0;
        if (na || nb)
            return na && !nb;
        return less(a, b);
    };
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), ascending);
    else
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return ascending(b, a); });
}

} // namespace

std::u32string turkishFoldKey(std::string_view utf8) {
    std::u32string key;
    key.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();)
        key.push_back(foldWeight(nextCodePoint(utf8, pos)));
    return key;
}

std::u32string turkishFoldKey(const QString &text) {
    std::u32string key;
    for (char32_t cp : text.toUcs4())
        key.push_back(foldWeight(cp));
    return key;
}

// ---- Model ------------------------------------------------------------------------------------

DataGridModel::DataGridModel(QObject *parent) : QAbstractTableModel(parent) {}

DataGridModel::~DataGridModel() = default;

void DataGridModel::setTable(std::shared_ptr<const DataTable> table) {
    beginResetModel();
    m_table = std::move(table);
    m_openGroups.clear();
    mapColumns();
    rebuildOrder();
    endResetModel();
}

void DataGridModel::setColumns(const GridColumns &columns) {
    beginResetModel();
    m_columns = columns;
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_filters.clear();
    mapColumns();
    rebuildOrder();
    endResetModel();
}

void DataGridModel::valuesChanged() {
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void DataGridModel::setColumnShown(int column, bool shown) {
    if (column >= 0 && column < m_columns.size())
        m_columns[column].shown = shown;
}

int DataGridModel::columnOf(const QString &field) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (!m_columns[i].field.isEmpty() && m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool DataGridModel::isDateColumn(int column) const {
    const TableColumn *c = source(column);
    return c && (c->type == ColumnType::Date || c->type == ColumnType::DateTime);
}

int DataGridModel::tableColumn(int column) const {
    return (column >= 0 && std::size_t(column) < m_tableColumns.size()) ? m_tableColumns[column] : -1;
}

void DataGridModel::mapColumns() {
    m_tableColumns.assign(m_columns.size(), -1);
    if (!m_table)
        return;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].field.isEmpty())
            continue;
        if (auto index = m_table->columnIndex(m_columns[i].field.toStdString()))
            m_tableColumns[i] = int(*index);
    }
}

const TableColumn *DataGridModel::source(int column) const {
    const int tc = tableColumn(column);
    return tc < 0 ? nullptr : &m_table->column(std::size_t(tc));
}

int DataGridModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid() || !m_table)
        return 0;
    return m_identity ? int(m_table->rowCount()) : int(m_order.size());
}

int DataGridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QString DataGridModel::cellText(int column, std::size_t row) const {
    const TableColumn *c = source(column);
    if (!c || c->nulls[row])
        return {};
    switch (m_columns[column].display) {
    case ColumnDisplay::StatusIcon: return stockStatusDescription(int(integerOf(*c, row)));
    case ColumnDisplay::PictureIcon: return integerOf(*c, row) ? QStringLiteral("Var") : QStringLiteral("Yok");
    case ColumnDisplay::NewIcon: return integerOf(*c, row) ? QStringLiteral("Evet") : QStringLiteral("Hayır");
    case ColumnDisplay::CampaignIcon: return integerOf(*c, row) ? QStringLiteral("Evet") : QString();
    case ColumnDisplay::CheckBox: return integerOf(*c, row) == 1 ? QStringLiteral("Evet") : QStringLiteral("Hayır");
    default: return valueText(*c, row);
    }
}

QVariant DataGridModel::rawValue(int column, std::size_t row) const {
    const TableColumn *c = source(column);
    if (!c || c->nulls[row])
        return {};
    if (c->holdsIntegers())
        return QVariant::fromValue<qint64>(c->ints[row]);
    if (c->holdsReals())
        return c->reals[row];
    return QString::fromStdString(c->texts[row]);
}

QIcon DataGridModel::cellIcon(int column, std::size_t row) const {
    const TableColumn *c = source(column);
    if (!c)
        return {};
    const bool null = c->nulls[row] != 0;
    switch (m_columns[column].display) {
    case ColumnDisplay::StatusIcon: {
        // Drawing a status pixmap per paint would cost more than the whole cell.
        const int key = null ? -1 : int(integerOf(*c, row));
        auto it = m_statusIcons.find(key);
        if (it == m_statusIcons.end())
            it = m_statusIcons.insert(key, stockStatusIcon(key, !null));
        return *it;
    }
    case ColumnDisplay::PictureIcon: return !null && integerOf(*c, row) ? pictureIcon() : QIcon();
    case ColumnDisplay::NewIcon: return !null && integerOf(*c, row) ? newIcon() : QIcon();
    case ColumnDisplay::CampaignIcon: return !null && integerOf(*c, row) ? campaignIcon() : QIcon();
    default: return {};
    }
}

QVariant DataGridModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int column = index.column();
    if (const int entry = entryAt(index.row()); entry < 0)
        return groupData(std::size_t(-entry - 1), column, role);
    const std::size_t row = rowAt(index.row());
    const ColumnDisplay display = m_columns[column].display;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        if (role == Qt::ToolTipRole && !isIconDisplay(display))
            return {};
        return cellText(column, row);
    }
    case Qt::CheckStateRole:
        if (display != ColumnDisplay::CheckBox)
            return {};
        return cellText(column, row) == QLatin1String("Evet") ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        if (!isIconDisplay(display))
            return {};
        return cellIcon(column, row);
    case Qt::TextAlignmentRole: {
        if (isIconDisplay(display) || display == ColumnDisplay::CheckBox || m_columns[column].centred)
            return int(Qt::AlignCenter);
        const TableColumn *c = source(column);
        const bool numeric = display == ColumnDisplay::Number ||
                             (c && (c->type == ColumnType::Int32 || c->type == ColumnType::Int64 ||
                                    c->type == ColumnType::Float64));
        return int((numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case RawValueRole: return rawValue(column, row);
    case SourceRowRole: return QVariant::fromValue<qint64>(qint64(row));
    default: return {};
    }
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (role != Qt::DisplayRole || section < 0 || section >= rowCount())
            return {};
        if (const int entry = entryAt(section); entry < 0)
            return m_openGroups.contains(m_groups[std::size_t(-entry - 1)].title) ? QStringLiteral("−")
                                                                                  : QStringLiteral("+");
        return section + 1;
    }
    if (section < 0 || section >= m_columns.size())
        return {};
    const GridColumn &c = m_columns[section];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // a caption cut to a narrow column is read whole here
        return c.caption.isEmpty() ? c.field : c.caption;
    case FilterableRole: return tableColumn(section) >= 0;
    case FilterActiveRole: return m_filters.contains(section);
    default: return {};
    }
}

qint64 DataGridModel::sourceRow(int viewRow) const {
    if (viewRow < 0 || viewRow >= rowCount())
        return -1;
    return std::max(-1, entryAt(viewRow));
}

int DataGridModel::viewRow(qint64 sourceRow) const {
    if (!m_table || sourceRow < 0 || std::size_t(sourceRow) >= m_table->rowCount())
        return -1;
    if (m_identity)
        return int(sourceRow);
    const auto it = std::find(m_order.begin(), m_order.end(), int(sourceRow));
    return it == m_order.end() ? -1 : int(it - m_order.begin());
}

QString DataGridModel::displayText(int viewRow, int column) const {
    if (viewRow < 0 || viewRow >= rowCount() || column < 0 || column >= columnCount())
        return {};
    if (const int entry = entryAt(viewRow); entry < 0)
        return groupData(std::size_t(-entry - 1), column, Qt::DisplayRole).toString();
    return cellText(column, rowAt(viewRow));
}

std::vector<int> DataGridModel::filteredRows(int skipColumn) const {
    const std::size_t n = m_table ? m_table->rowCount() : 0;
    std::vector<char> keep(n, 1);
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        const int column = it.key();
        if (column == skipColumn)
            continue;
        const QSet<QString> &allowed = it.value();
        const TableColumn *c = source(column);
        if (!c) { // a filter on a column without data lets only empty texts through
            if (!allowed.contains(QString()))
                std::fill(keep.begin(), keep.end(), 0);
            continue;
        }
        const bool nullAllowed = allowed.contains(QString());
        const ColumnDisplay display = m_columns[column].display;
        if (c->type == ColumnType::String && !isIconDisplay(display)) {
            // Shown text is the stored text: compare bytes, build no QStrings.
            std::unordered_set<std::string> bytes;
            for (const QString &s : allowed)
                bytes.insert(s.toStdString());
            for (std::size_t r = 0; r < n; ++r)
                if (keep[r])
                    keep[r] = c->nulls[r] ? nullAllowed : bytes.count(c->texts[r]) != 0;
        } else {
            // Few distinct values as a rule: format each once.
            std::unordered_map<std::int64_t, bool> seenInts;
            std::unordered_map<double, bool> seenReals;
            for (std::size_t r = 0; r < n; ++r) {
                if (!keep[r])
                    continue;
                if (c->nulls[r]) {
                    keep[r] = nullAllowed;
                    continue;
                }
                if (c->holdsReals() && !isIconDisplay(display)) {
                    auto [pos, fresh] = seenReals.try_emplace(c->reals[r], false);
                    if (fresh)
                        pos->second = allowed.contains(cellText(column, r));
                    keep[r] = pos->second;
                } else if (c->type != ColumnType::String) {
                    auto [pos, fresh] = seenInts.try_emplace(integerOf(*c, r), false);
                    if (fresh)
                        pos->second = allowed.contains(cellText(column, r));
                    keep[r] = pos->second;
                } else {
                    keep[r] = allowed.contains(cellText(column, r));
                }
            }
        }
    }
    std::vector<int> rows;
    rows.reserve(n);
    for (std::size_t r = 0; r < n; ++r)
        if (keep[r])
            rows.push_back(int(r));
    return rows;
}

void DataGridModel::rebuildOrder() {
    const TableColumn *key = m_sortColumn >= 0 ? source(m_sortColumn) : nullptr;
    m_groups.clear();
    const bool grouped = m_table && source(m_groupColumn);
    if (!m_table || (m_filters.isEmpty() && !key && !grouped)) {
        m_identity = true;
        m_order.clear();
        m_order.shrink_to_fit();
        return;
    }
    if (m_filters.isEmpty()) {
        m_order.resize(m_table->rowCount());
        for (std::size_t r = 0; r < m_order.size(); ++r)
            m_order[r] = int(r);
    } else {
        m_order = filteredRows(-1);
    }
    m_identity = false;
    if (key && key->holdsIntegers()) {
        const auto &v = key->ints;
        sortRows(m_order, key->nulls, m_sortOrder, [&v](int a, int b) { return v[a] < v[b]; });
    } else if (key && key->holdsReals()) {
        const auto &v = key->reals;
        sortRows(m_order, key->nulls, m_sortOrder, [&v](int a, int b) { return v[a] < v[b]; });
    } else if (key) {
        std::vector<std::u32string> keys(m_table->rowCount());
        for (int r : m_order)
            if (!key->nulls[r])
                keys[r] = turkishFoldKey(key->texts[r]);
        sortRows(m_order, key->nulls, m_sortOrder, [&keys](int a, int b) { return keys[a] < keys[b]; });
    }
    if (grouped)
        groupRows(std::vector<int>(m_order));
}

void DataGridModel::groupRows(const std::vector<int> &rows) {
    QHash<QString, std::size_t> byTitle;
    for (int r : rows) {
        const QString title = cellText(m_groupColumn, std::size_t(r));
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
    m_order.clear();
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        m_order.push_back(-int(g) - 1);
        if (m_openGroups.contains(m_groups[g].title))
            m_order.insert(m_order.end(), m_groups[g].rows.begin(), m_groups[g].rows.end());
    }
}

QVariant DataGridModel::groupData(std::size_t group, int column, int role) const {
    const Group &g = m_groups[group];
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    QString summary;
    if (const auto kind = m_groupSummaries.find(column); kind != m_groupSummaries.end()) {
        if (*kind) {
            summary = QString::number(g.rows.size());
        } else if (const TableColumn *c = source(column)) {
            double total = 0.0;
            for (int r : g.rows)
                if (!c->nulls[std::size_t(r)])
                    total += numberOf(*c, std::size_t(r));
            summary = formatAmount(total);
        }
    }
    int first = 0;
    while (first < m_columns.size() && !m_columns[first].shown)
        ++first;
    if (column != first)
        return summary;
    return summary.isEmpty() ? g.title : g.title + QStringLiteral(" (") + summary + QLatin1Char(')');
}

void DataGridModel::setGrouping(int column, const QHash<int, bool> &summaries) {
    beginResetModel();
    m_groupColumn = column;
    m_groupSummaries = summaries;
    m_openGroups.clear();
    rebuildOrder();
    endResetModel();
}

bool DataGridModel::isGroupRow(int viewRow) const {
    return viewRow >= 0 && viewRow < rowCount() && entryAt(viewRow) < 0;
}

void DataGridModel::toggleGroup(int viewRow) {
    if (!isGroupRow(viewRow))
        return;
    const QString title = m_groups[std::size_t(-entryAt(viewRow) - 1)].title;
    beginResetModel();
    if (!m_openGroups.remove(title))
        m_openGroups.insert(title);
    rebuildOrder();
    endResetModel();
}

std::vector<std::size_t> DataGridModel::shownTableRows() const {
    std::vector<std::size_t> rows;
    if (!m_groups.empty()) {
        for (const Group &g : m_groups)
            rows.insert(rows.end(), g.rows.begin(), g.rows.end());
        return rows;
    }
    rows.reserve(std::size_t(rowCount()));
    for (int v = 0, n = rowCount(); v < n; ++v)
        rows.push_back(rowAt(v));
    return rows;
}

int DataGridModel::count() const {
    if (m_groups.empty())
        return rowCount();
    int total = 0;
    for (const Group &g : m_groups)
        total += int(g.rows.size());
    return total;
}

void DataGridModel::sort(int column, Qt::SortOrder order) {
    if (column >= columnCount())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<qint64> sources;
    sources.reserve(before.size());
    for (const QModelIndex &index : before)
        sources.push_back(sourceRow(index.row()));

    m_sortColumn = column < 0 ? -1 : column;
    m_sortOrder = order;
    rebuildOrder();

    if (!before.isEmpty()) {
        std::vector<int> inverse(m_table ? m_table->rowCount() : 0, -1);
        for (int v = 0, n = rowCount(); v < n; ++v)
            if (entryAt(v) >= 0)
                inverse[rowAt(v)] = v;
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            const int row = sources[i] < 0 ? -1 : inverse[std::size_t(sources[i])];
            after.append(row < 0 ? QModelIndex() : index(row, before[i].column()));
        }
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void DataGridModel::setColumnFilter(int column, const QSet<QString> &allowed) {
    if (column < 0 || column >= columnCount())
        return;
    // Rows come and go, which a layout change does not describe: reset.
    beginResetModel();
    m_filters.insert(column, allowed);
    rebuildOrder();
    endResetModel();
}

void DataGridModel::clearColumnFilter(int column) {
    if (!m_filters.contains(column))
        return;
    beginResetModel();
    m_filters.remove(column);
    rebuildOrder();
    endResetModel();
}

void DataGridModel::clearColumnFilters() {
    if (m_filters.isEmpty())
        return;
    beginResetModel();
    m_filters.clear();
    rebuildOrder();
    endResetModel();
}

QStringList DataGridModel::distinctValues(int column, int cap) const {
    const TableColumn *c = source(column);
    if (!c)
        return {};
    std::vector<int> rows = filteredRows(column);
    // One row per distinct raw value, in raw order, then one entry per distinct text.
    std::vector<int> firsts;
    bool haveNull = false;
    if (c->holdsIntegers() || c->holdsReals()) {
        std::unordered_set<double> seenReals;
        std::unordered_set<std::int64_t> seenInts;
        for (int r : rows) {
            if (c->nulls[r]) {
                haveNull = true;
                continue;
            }
            const bool fresh = c->holdsIntegers() ? seenInts.insert(c->ints[r]).second
                                                  : seenReals.insert(c->reals[r]).second;
            if (fresh)
                firsts.push_back(r);
        }
        if (c->holdsIntegers())
            std::sort(firsts.begin(), firsts.end(), [c](int a, int b) { return c->ints[a] < c->ints[b]; });
        else
            std::sort(firsts.begin(), firsts.end(), [c](int a, int b) { return c->reals[a] < c->reals[b]; });
    } else {
        std::unordered_set<std::string_view> seen;
        for (int r : rows) {
            if (c->nulls[r]) {
                haveNull = true;
                continue;
            }
            if (seen.insert(c->texts[r]).second)
                firsts.push_back(r);
        }
        std::vector<std::pair<std::u32string, int>> keyed;
        keyed.reserve(firsts.size());
        for (int r : firsts)
            keyed.emplace_back(turkishFoldKey(c->texts[r]), r);
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (std::size_t i = 0; i < keyed.size(); ++i)
            firsts[i] = keyed[i].second;
    }
    QStringList values;
    QSet<QString> seenTexts;
    auto add = [&](const QString &text) {
        if (!seenTexts.contains(text)) {
            seenTexts.insert(text);
            values.append(text);
        }
    };
    if (haveNull)
        add(QString());
    for (int r : firsts) {
        if (cap >= 0 && values.size() >= cap)
            break;
        add(cellText(column, std::size_t(r)));
    }
    if (cap >= 0 && values.size() > cap)
        values.resize(cap);
    return values;
}

double DataGridModel::sum(int column) const {
    const TableColumn *c = source(column);
    if (!c || !(c->holdsIntegers() || c->holdsReals()))
        return 0.0;
    double total = 0.0;
    auto add = [&](std::size_t r) {
        if (!c->nulls[r])
            total += numberOf(*c, r);
    };
    if (m_groups.empty()) {
        for (int v = 0, n = rowCount(); v < n; ++v)
            add(rowAt(v));
    } else {
        for (const Group &g : m_groups)
            for (int r : g.rows)
                add(std::size_t(r));
    }
    return total;
}

int DataGridModel::findRow(int column, const QString &prefix, int from) const {
    const int n = rowCount();
    if (prefix.isEmpty() || n == 0 || column < 0 || column >= columnCount())
        return -1;
    const std::u32string want = turkishFoldKey(prefix);
    const TableColumn *c = source(column);
    const bool plainText = c && c->type == ColumnType::String && !isIconDisplay(m_columns[column].display);
    from = std::clamp(from, 0, n - 1);
    for (int k = 0; k < n; ++k) {
        const int v = (from + k) % n;
        if (entryAt(v) < 0)
            continue;
        const std::size_t r = rowAt(v);
        bool match;
        if (plainText) // no QString per row
            match = !c->nulls[r] && foldedStartsWith(c->texts[r], want);
        else
            match = turkishFoldKey(cellText(column, r)).starts_with(want);
        if (match)
            return v;
    }
    return -1;
}

} // namespace varnel
