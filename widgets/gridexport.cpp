#include "widgets/gridexport.h"

#include "widgets/datagrid.h"
#include "widgets/gridheaderview.h"

#include <QFile>

#include <xlsxwriter.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace varnel {

namespace {

[[noreturn]] void fail(const QString &path, const QString &reason) {
    throw std::runtime_error(QStringLiteral("Dosya yazılamadı: %1 (%2)").arg(path, reason).toStdString());
}

struct WorkbookFree {
    void operator()(lxw_workbook *book) const { lxw_workbook_free(book); }
};

struct Formats {
    lxw_format *real, *date, *dateTime;
};

struct ExportColumn {
    int model;                 // model column
    const TableColumn *source; // null: the field is not in the table, the cells stay empty
};

// The cell's value, never its display text: an icon column's status code, a mark's 0 or 1.
lxw_error writeCell(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const ExportColumn &column,
                    std::size_t r, const Formats &formats) {
    const TableColumn &c = *column.source;
    switch (c.type) {
    case ColumnType::Int32:
    case ColumnType::Int64: return worksheet_write_number(sheet, row, col, double(c.ints[r]), nullptr);
    case ColumnType::Bool: return worksheet_write_boolean(sheet, row, col, c.ints[r] != 0, nullptr);
    case ColumnType::Float64: return worksheet_write_number(sheet, row, col, c.reals[r], formats.real);
    // Day counts from 1899-12-30 are Excel's own date serials.
    case ColumnType::Date: return worksheet_write_number(sheet, row, col, c.reals[r], formats.date);
    case ColumnType::DateTime: return worksheet_write_number(sheet, row, col, c.reals[r], formats.dateTime);
    case ColumnType::String: return worksheet_write_string(sheet, row, col, c.texts[r].c_str(), nullptr);
    }
    return LXW_NO_ERROR;
}

std::filesystem::path fsPath(const QString &path) {
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

QString xlsxFileName(const QString &chosen) {
    if (chosen.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return chosen;
    if (chosen.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        return chosen.chopped(4) + QStringLiteral(".xlsx");
    return chosen + QStringLiteral(".xlsx");
}

void saveGridAsXlsx(const DataGrid &grid, const QString &path) {
    const DataGridModel &model = *grid.model();
    const QHeaderView &header = *grid.header();
    std::vector<ExportColumn> columns;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int c = header.logicalIndex(visual);
        if (header.isSectionHidden(c) || model.gridColumn(c).field.isEmpty())
            continue;
        const int tc = model.tableColumn(c);
        columns.push_back({c, tc < 0 ? nullptr : &model.table()->column(std::size_t(tc))});
    }

    // libxlsxwriter writes the whole file on close; it goes beside the target and replaces it only
    // when complete, so a failure leaves neither a truncated workbook nor a lost earlier one.
    const QString part = path + QStringLiteral(".part");
    // Rows go to a temporary file as they are written, so a 100k-row grid costs no more memory
    // than a small one; strings are then stored in their cells.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    std::unique_ptr<lxw_workbook, WorkbookFree> book(
        workbook_new_opt(part.toUtf8().constData(), &options)); // libxlsxwriter takes UTF-8 names
    if (!book)
        fail(path, QString::fromUtf8(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED)));
    lxw_worksheet *sheet = workbook_add_worksheet(book.get(), nullptr);
    if (!sheet) // its temporary file could not be made
        fail(path, QString::fromUtf8(lxw_strerror(LXW_ERROR_CREATING_TMPFILE)));
    lxw_format *bold = workbook_add_format(book.get());
    format_set_bold(bold);
    Formats formats{workbook_add_format(book.get()), workbook_add_format(book.get()), workbook_add_format(book.get())};
    format_set_num_format(formats.real, "#,##0.00");
    format_set_num_format(formats.date, "dd.mm.yyyy");
    format_set_num_format(formats.dateTime, "dd.mm.yyyy hh:mm");

    auto check = [&path](lxw_error error) {
        if (error != LXW_NO_ERROR)
            fail(path, QString::fromUtf8(lxw_strerror(error)));
    };
    for (std::size_t x = 0; x < columns.size(); ++x) {
        const auto col = lxw_col_t(x);
        const int c = columns[x].model;
        const QByteArray caption = model.headerData(c, Qt::Horizontal).toString().toUtf8();
        check(worksheet_write_string(sheet, 0, col, caption.constData(), bold));
        check(worksheet_set_column_pixels(sheet, col, col, uint32_t(header.sectionSize(c)), nullptr));
    }
    worksheet_freeze_panes(sheet, 1, 0);
    // Groups are written open: every row, not only what a collapsed view shows.
    const std::vector<std::size_t> rows = model.shownTableRows();
    for (int v = 0; v < int(rows.size()); ++v) {
        const std::size_t r = rows[std::size_t(v)];
        for (std::size_t x = 0; x < columns.size(); ++x) {
            const ExportColumn &column = columns[x];
            if (column.source && !column.source->nulls[r])
                check(writeCell(sheet, lxw_row_t(v + 1), lxw_col_t(x), column, r, formats));
        }
    }

    if (const lxw_error closed = workbook_close(book.release()); closed != LXW_NO_ERROR) {
        QFile::remove(part);
        fail(path, QString::fromUtf8(lxw_strerror(closed)));
    }
    std::error_code renamed;
    std::filesystem::rename(fsPath(part), fsPath(path), renamed);
    if (renamed) {
        QFile::remove(part);
        fail(path, QString::fromStdString(renamed.message()));
    }
}

} // namespace varnel
