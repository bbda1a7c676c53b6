// The grid's Excel export: the workbooks are unpacked with unzip and their sheet read back cell
// by cell, with each cell's type, number format and boldness.

#include "gridtables.h"
#include "widgets/datagrid.h"
#include "widgets/gridexport.h"
#include "widgets/gridheaderview.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace varnel;

namespace {

// Runs unzip with -p so the one archive member goes to standard output, waiting up to 60 seconds.
// *ok is true only after a normal exit with code 0, but the output is returned either way, so
// callers check *ok first.
QByteArray unzipped(const QString &xlsx, const QString &member, bool *ok) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, member});
    *ok = unzip.waitForFinished(60'000) && unzip.exitStatus() == QProcess::NormalExit && unzip.exitCode() == 0;
    return unzip.readAllStandardOutput();
}

// An absent attribute gives an empty view. A cell without t then reads as a number, and one
// without s as style 0.
QStringView attribute(const QXmlStreamReader &xml, const char *name) {
    return xml.attributes().value(QLatin1String(name));
}

// "A1" -> {0, 0}, "AB12" -> {11, 27}.
QPoint cellPosition(QStringView ref) {
    // Letters are base-26 digits with A as 1, and the digits are a 1-based row: for "AB12", A
    // gives 1, then 1 × 26 + 2 = 28, so column 27, row 11.
    int column = 0, i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i)
        column = column * 26 + (ref[i].unicode() - 'A' + 1);
    return QPoint(column - 1, ref.mid(i).toInt() - 1);
}

// The first sheet as rows of cells written "type:value|number format" with a trailing "*" when
// bold; an empty cell is "". Shared and inline strings both read as "s"; numbers are written
// back in their shortest exact form.
QList<QStringList> readBack(const QString &xlsx) {
    // If unzip fails on the sheet or the styles, one row holding one message cell is returned, so
    // compareCells fails and shows the path.
    bool sheetOk = false, stringsOk = false, stylesOk = false;
    const QByteArray sheetXml = unzipped(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"), &sheetOk);
    const QByteArray stylesXml = unzipped(xlsx, QStringLiteral("xl/styles.xml"), &stylesOk);
    if (!sheetOk || !stylesOk)
        return {{QStringLiteral("unzip failed on ") + xlsx}};
    // Absent when every string is stored in its cell.
    const QByteArray stringsXml = unzipped(xlsx, QStringLiteral("xl/sharedStrings.xml"), &stringsOk);

    // With no shared strings member the reader meets no elements and the list stays empty. Each
    // <si> starts an entry and each <t> inside it is appended to that entry, so text split into
    // runs reads back whole. The index is what a cell of type s stores.
    QStringList strings;
    for (QXmlStreamReader xml(stringsXml); !xml.atEnd();) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"si")
            strings.append(QString());
        else if (xml.name() == u"t")
            strings.last() += xml.readElementText();
    }

    // Only ids 0 and 4 are seeded as built-in. Id 0 maps to an empty code so unformatted cells get
    // no suffix, and each <numFmt> adds or replaces an id.
    QHash<int, QString> formats{{0, QString()}, {4, QStringLiteral("#,##0.00")}}; // built-in ids
    // One entry per <font> in order, so the index is a fontId; a <b> marks the font opened last.
    QList<bool> boldFonts;
    QList<QPair<int, int>> cellStyles; // number format id, font
    // Keeps <xf> elements outside <cellXfs>, such as those in cellStyleXfs, out of cellStyles, so
    // a cell's s attribute indexes the right entry.
    bool inCellXfs = false;
    for (QXmlStreamReader xml(stylesXml); !xml.atEnd();) {
        const auto token = xml.readNext();
        // Tested before the start-element filter, which would skip this closing tag and leave the
        // flag set.
        if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs")
            inCellXfs = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"numFmt")
            formats.insert(attribute(xml, "numFmtId").toInt(), attribute(xml, "formatCode").toString());
        else if (xml.name() == u"font")
            boldFonts.append(false);
        else if (xml.name() == u"b")
            boldFonts.last() = true;
        else if (xml.name() == u"cellXfs")
            inCellXfs = true;
        else if (xml.name() == u"xf" && inCellXfs)
            cellStyles.append({attribute(xml, "numFmtId").toInt(), attribute(xml, "fontId").toInt()});
    }

    QList<QStringList> rows;
    // These hold the last <c>'s attributes until its <v> or inline <t> child is read.
    QPoint at;
    QString type;
    int style = 0;
    for (QXmlStreamReader xml(sheetXml); !xml.atEnd();) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"c") {
            at = cellPosition(attribute(xml, "r"));
            type = attribute(xml, "t").toString();
            style = attribute(xml, "s").toInt();
        } else if (xml.name() == u"v" || xml.name() == u"t") { // <t> holds an inline string
            const QString v = xml.readElementText();
            // Shared strings are looked up by index and inline ones taken as they are. Numbers (no
            // t, or t="n") are rewritten through a double. Any other type, such as b, is kept as
            // type:raw, which gives the b:1 of a Bool column.
            QString cell = type == u"s"                     ? QStringLiteral("s:") + strings.value(v.toInt())
                           : type == u"inlineStr"           ? QStringLiteral("s:") + v
                           : type.isEmpty() || type == u"n" ? QStringLiteral("n:") + QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest)
                                                            : type + QLatin1Char(':') + v;
            // A style index beyond cellXfs yields {0, 0}: no format and the first font.
            const auto [format, font] = cellStyles.value(style);
            // An id neither seeded nor declared shows as # and the id, e.g. #14, so it appears in
            // the failure message.
            const QString code = formats.value(format, QStringLiteral("#%1").arg(format));
            if (!code.isEmpty())
                cell += QLatin1Char('|') + code;
            if (boldFonts.value(font))
                cell += QLatin1Char('*');
            // Cells skipped on the way, and cells with no <v>, stay empty strings.
            while (rows.size() <= at.y())
                rows.append(QStringList());
            while (rows[at.y()].size() <= at.x())
                rows[at.y()].append(QString());
            rows[at.y()][at.x()] = cell;
        }
    }
    // Pads every row to the widest so rows with empty trailing cells still match the expected
    // width.
    qsizetype width = 0;
    for (const QStringList &row : rows)
        width = qMax(width, row.size());
    for (QStringList &row : rows)
        row.resize(width);
    return rows;
}

// Sizes are compared first so the loop never indexes past either list. The QTest macros return
// from this helper only, yet the failure is still recorded.
void compareCells(const QList<QStringList> &actual, const QList<QStringList> &expected) {
    QCOMPARE(actual.size(), expected.size());
    for (int r = 0; r < expected.size(); ++r) {
        QCOMPARE(actual[r].size(), expected[r].size());
        for (int c = 0; c < expected[r].size(); ++c)
            QVERIFY2(actual[r][c] == expected[r][c], qPrintable(QStringLiteral("row %1, column %2: '%3', expected '%4'")
                                                                     .arg(r).arg(c).arg(actual[r][c], expected[r][c])));
    }
}

// Returns the std::runtime_error message from saveGridAsXlsx, or an empty string if it returns
// normally; other exception types propagate.
QString thrownBy(const DataGrid &grid, const QString &path) {
    try {
        saveGridAsXlsx(grid, path);
    } catch (const std::runtime_error &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

class GridExportTest : public QObject {
    Q_OBJECT

private slots:
    void writesWhatTheGridShows();
    void fileNameEndsInXlsx_data();
    void fileNameEndsInXlsx();
    void unwritablePathThrowsNamingIt_data();
    void unwritablePathThrowsNamingIt();
    void fiveThousandRowsOfThirtyColumnsReadBack();

private:
    // One directory serves every test function of a run, so each test uses its own file names.
    // QTemporaryDir deletes it with its contents on destruction.
    QTemporaryDir m_dir;
};

void GridExportTest::writesWhatTheGridShows() {
    // Model column indices in grid column order: the eight table fields, then EKSIK and the drawn
    // block.
    enum { KOD, ADI, FIYAT, TARIH, KAYIT, DURUM, STOKTA, NOTU, EKSIK, DRAWN };
    auto table = std::make_shared<DataTable>();
    for (const auto &[name, type] : std::initializer_list<std::pair<const char *, ColumnType>>{
             {"KOD", ColumnType::Int64}, {"ADI", ColumnType::String}, {"FIYAT", ColumnType::Float64},
             {"TARIH", ColumnType::Date}, {"KAYIT", ColumnType::DateTime}, {"DURUM", ColumnType::Int32},
             {"STOKTA", ColumnType::Bool}, {"NOTU", ColumnType::String}})
        table->addColumn(name, type);
    struct Row { int kod; const char *adi; double fiyat, tarih, kayit; int durum, stokta; };
    constexpr double kNull = -999;
    for (const Row &row : {Row{1, "ığüşöç İĞÜŞÖÇ", kNull, 45001, 45001.25, 3, 0},
                           Row{4, "Silecek", 9, 45002, 45002, 1, 1}, // filtered out
                           Row{3, "ŞANZIMAN KULAĞI", 1234.5, 45000, 45000.75, 1, 1},
                           Row{2, "Fren Balatası", -0.1, kNull, kNull, 0, 0}}) {
        const auto r = table->appendRow();
        table->setInteger(r, KOD, row.kod);
        table->setText(r, ADI, row.adi);
        if (row.fiyat != kNull)
            table->setNumber(r, FIYAT, row.fiyat);
        if (row.tarih != kNull)
            table->setNumber(r, TARIH, row.tarih);
        if (row.kayit != kNull)
            table->setNumber(r, KAYIT, row.kayit);
        table->setInteger(r, DURUM, row.durum);
        table->setInteger(r, STOKTA, row.stokta);
        table->setText(r, NOTU, "gizli");
    }
    using D = ColumnDisplay;
    DataGrid grid;
    // NOTU, with its first flag false, and the drawn price block have no place in the expected
    // sheet. EKSIK does, with empty cells, and FIYAT's empty caption comes out as its field name.
    grid.setColumns({{"KOD", "Kod", 1, true, true, D::Number},
                     {"ADI", "Açıklama", 3, true, true, D::Text},
                     {"FIYAT", "", 1, true, true, D::Number},
                     {"TARIH", "Tarih", 1, true, true, D::Text},
                     {"KAYIT", "Kayıt Zamanı", 1, true, true, D::Text},
                     {"DURUM", "Durum", 1, true, true, D::StatusIcon},
                     {"STOKTA", "Stokta", 1, true, true, D::Text},
                     {"NOTU", "Not", 1, false, true, D::Text},
                     {"EKSIK", "Eksik", 1, true, true, D::Text}, // not in the table: an empty column
                     {"", "Fiyat Bilgisi", 2, true, true, D::PriceBlock}});
    grid.setTable(table);
    // Visual and logical indices still agree here, so FIYAT moves from position 2 to 0, and the
    // sheet follows this visual order.
    grid.header()->moveSection(FIYAT, 0);
    // Sorting KOD descending and filtering out 4 leaves rows 3, 2, 1, which is the order written.
    grid.view()->sortByColumn(KOD, Qt::DescendingOrder);
    grid.model()->setColumnFilter(KOD, {"1", "2", "3"});
    QCOMPARE(grid.model()->rowCount(), 3);

    const QString path = m_dir.filePath(QStringLiteral("Sipariş Listesi.xlsx"));
    saveGridAsXlsx(grid, path);
    // No file named after the target plus .part may remain once saving returns.
    QVERIFY(!QFile::exists(path + QStringLiteral(".part")));

    // Headers are bold strings. Float64 gets #,##0.00, and Date and DateTime columns get date
    // formats despite their Text display. The status column is a plain number, Bool is a b cell,
    // and null or missing cells read as empty.
    compareCells(readBack(path),
                 {{"s:FIYAT*", "s:Kod*", "s:Açıklama*", "s:Tarih*", "s:Kayıt Zamanı*", "s:Durum*", "s:Stokta*", "s:Eksik*"},
                  {"n:1234.5|#,##0.00", "n:3", "s:ŞANZIMAN KULAĞI", "n:45000|dd.mm.yyyy", "n:45000.75|dd.mm.yyyy hh:mm", "n:1", "b:1", ""},
                  {"n:-0.1|#,##0.00", "n:2", "s:Fren Balatası", "", "", "n:0", "b:0", ""},
                  {"", "n:1", "s:ığüşöç İĞÜŞÖÇ", "n:45001|dd.mm.yyyy", "n:45001.25|dd.mm.yyyy hh:mm", "n:3", "b:0", ""}});
}

void GridExportTest::fileNameEndsInXlsx_data() {
    // A .xlsx suffix in any case is kept as typed, and a .xls one in any case becomes .xlsx. Any
    // other suffix gets .xlsx appended, and only the last path component counts.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "/home/ali/rapor" << "/home/ali/rapor.xlsx";
    QTest::newRow("xlsx") << "/home/ali/rapor.xlsx" << "/home/ali/rapor.xlsx";
    QTest::newRow("XLSX kept as typed") << "/home/ali/RAPOR.XLSX" << "/home/ali/RAPOR.XLSX";
    QTest::newRow("xls") << "/home/ali/rapor.xls" << "/home/ali/rapor.xlsx";
    QTest::newRow("Xls, Turkish name") << "/home/ali/Sipariş Özeti.Xls" << "/home/ali/Sipariş Özeti.xlsx";
    QTest::newRow("xlsm is not ours") << "/home/ali/rapor.xlsm" << "/home/ali/rapor.xlsm.xlsx";
    QTest::newRow("other extension") << "/home/ali/stok.csv" << "/home/ali/stok.csv.xlsx";
    QTest::newRow("xls only in the folder") << "/home/ali/a.xls/rapor" << "/home/ali/a.xls/rapor.xlsx";
    QTest::newRow("just the extension") << ".xls" << ".xlsx";
}

void GridExportTest::fileNameEndsInXlsx() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(xlsxFileName(chosen), written);
}

void GridExportTest::unwritablePathThrowsNamingIt_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("missing folder") << m_dir.filePath(QStringLiteral("yok/rapor.xlsx"));
    QTest::newRow("folder is a file") << m_dir.filePath(QStringLiteral("dosya.txt/rapor.xlsx"));
    QTest::newRow("target is a folder") << m_dir.filePath(QStringLiteral("klasör.xlsx"));
}

void GridExportTest::unwritablePathThrowsNamingIt() {
    QFETCH(QString, path);
    // Each row recreates the file dosya.txt and the folder klasör.xlsx, so all three cases exist
    // whichever row runs. mkpath also succeeds when the folder already exists.
    QFile file(m_dir.filePath(QStringLiteral("dosya.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("klasör.xlsx")));
    auto table = std::make_shared<DataTable>();
    table->addColumn("ADI", ColumnType::String);
    table->setText(table->appendRow(), 0, "Fren Balatası");
    DataGrid grid;
    grid.setColumns({{"ADI", "Açıklama", 1, true, true, ColumnDisplay::Text}});
    grid.setTable(table);

    const QString message = thrownBy(grid, path);
    // The message must start with the fixed prefix and then the exact path tried.
    QVERIFY2(message.startsWith(QStringLiteral("Dosya yazılamadı: ") + path), qPrintable(message));
    QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
}

void GridExportTest::fiveThousandRowsOfThirtyColumnsReadBack() {
    constexpr int kRows = 5000, kColumns = 30;
    DataGrid grid;
    grid.setColumns(gridtest::wideColumns(kColumns));
    grid.setTable(gridtest::wideTable(kRows, kColumns));

    const QString path = m_dir.filePath(QStringLiteral("büyük.xlsx"));
    saveGridAsXlsx(grid, path);

    const QList<QStringList> cells = readBack(path);
    QCOMPARE(cells.size(), kRows + 1);
    QCOMPARE(cells[0].size(), kColumns);
    // wideColumns leaves captions empty, so the header of column 29 reads as its field name.
    QCOMPARE(cells[0][29], QStringLiteral("s:S29*"));
    // Row 0 of wideTable: S0 = 0 × 30 + 0, S1 = 0 + 1 / 4, S2 is Parça 2, S3 = 45000. The last
    // row, 4999, gives 4999 × 30 = 149970, 4999.25, Parça 149972 and 45000 + 4999.
    QCOMPARE(cells[1].mid(0, 4), QStringList({"n:0", "n:0.25|#,##0.00", "s:Parça 2", "n:45000|dd.mm.yyyy"}));
    QCOMPARE(cells[kRows].mid(0, 4), QStringList({"n:149970", "n:4999.25|#,##0.00", "s:Parça 149972",
                                                  "n:49999|dd.mm.yyyy"}));
}

QTEST_MAIN(GridExportTest)
#include "gridexport_test.moc"
