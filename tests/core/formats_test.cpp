// Two-decimal rounding and the Turkish display of amounts; data-set helpers of the screens.

#include "core/dataset.h"
#include "core/formats.h"

#include <QLocale>
#include <QtTest>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

using namespace varnel;

namespace {

// std::from_chars gives the double nearest to the decimal text, so "1235e-3" becomes the same
// double as the literal 1.235. If parsing fails, the value stays 0.
double parse(const std::string &text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// std::to_chars without a precision writes the shortest text that reads back as the same double.
// Two values that differ only in the last bit therefore print differently in failure messages.
QString exact(double x) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
    return QString::fromLatin1(buffer, end - buffer);
}

// Cells as text: "" is null, anything else is parsed for the column's type.
DataSet makeSet(bool open, const QList<ColumnType> &types, const QStringList &names, const QList<QStringList> &rows) {
    // Every cell is null until it is set, so an empty string in the rows leaves that cell null.
    DataSet set;
    set.open = open;
    for (qsizetype c = 0; c < types.size(); ++c)
        set.table.addColumn(names.value(c, QStringLiteral("C%1").arg(c)).toStdString(), types[c]);
    for (const QStringList &cells : rows) {
        const std::size_t row = set.table.appendRow();
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (cells[c].isEmpty())
                continue;
            // Date and DateTime cells are stored as numbers, like Float64. Bool, Int32 and Int64
            // cells are stored as integers.
            const ColumnType t = types[c];
            if (t == ColumnType::String)
                set.table.setText(row, c, cells[c].toStdString());
            else if (t == ColumnType::Float64 || t == ColumnType::Date || t == ColumnType::DateTime)
                set.table.setNumber(row, c, cells[c].toDouble());
            else
                set.table.setInteger(row, c, cells[c].toLongLong());
        }
    }
    return set;
}

} // namespace

class FormatsTest : public QObject {
    Q_OBJECT

private slots:
    void yuvarla_data();
    void yuvarla();
    void yuvarlaHalvesGoUp_data();
    void yuvarlaHalvesGoUp();
    void sayiBicimi_data();
    void sayiBicimi();
    void sayiBicimiShowsYuvarla_data();
    void sayiBicimiShowsYuvarla();
    void doluMu_data();
    void doluMu();
    void seciliyeGit_data();
    void seciliyeGit();
    void sayiBicimiVer_data();
    void sayiBicimiVer();
};

void FormatsTest::yuvarla_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");

    // Infinity and NaN rows check that values which are not finite pass through unchanged.
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("2.346") << 2.346 << 2.35;
    QTest::newRow("2.344") << 2.344 << 2.34;
    QTest::newRow("-2.346") << -2.346 << -2.35;
    QTest::newRow("0.5") << 0.5 << 0.5;
    QTest::newRow("0") << 0.0 << 0.0;
    // The result must be +0; the signbit check in yuvarla tells it apart from -0.
    QTest::newRow("-0 gives 0") << -0.0 << 0.0;
    QTest::newRow("1234567.891") << 1234567.891 << 1234567.89;
    // 2.345 is stored just below the half, yet it must round up. The rounding follows the decimal
    // that was typed, not the exact binary value.
    QTest::newRow("2.345 half up, though stored below") << 2.345 << 2.35;
    QTest::newRow("1.005 half up, though stored below") << 1.005 << 1.01;
    QTest::newRow("-1.005 half away from zero") << -1.005 << -1.01;
    QTest::newRow("0.125 exact half") << 0.125 << 0.13;
    QTest::newRow("0.015") << 0.015 << 0.02;
    QTest::newRow("0.285") << 0.285 << 0.29;
    QTest::newRow("8.675") << 8.675 << 8.68;
    QTest::newRow("0.005 smallest half") << 0.005 << 0.01;
    QTest::newRow("-0.005") << -0.005 << -0.01;
    QTest::newRow("0.0049999") << 0.0049999 << 0.0;
    QTest::newRow("1e-10") << 1e-10 << 0.0;
    QTest::newRow("-0.004 gives 0, not -0") << -0.004 << 0.0;
    // A value as small as the smallest denormal gives +0, not -0 or a tiny remainder.
    QTest::newRow("smallest denormal") << 5e-324 << 0.0;
    // Rounding carries into a new digit: 999999999.995 becomes exactly 1e9.
    QTest::newRow("carry into a new digit") << 999999999.995 << 1000000000.0;
    QTest::newRow("-99.995") << -99.995 << -100.0;
    QTest::newRow("sum noise 0.1 + 0.2") << 0.1 + 0.2 << 0.3;
    QTest::newRow("already two decimals") << 123.4 << 123.4;
    // This is the largest precision still rounded to cents; its 15 significant digits end in 5 and
    // round up.
    QTest::newRow("15 significant digits") << 1234567890123.455 << 1234567890123.46;
    // Near 1e15 the gap between doubles is 0.125, so no value lies closer to the two-decimal
    // result than the input itself. The input must come back unchanged.
    QTest::newRow("1e15 + 0.125: no double nearer than itself") << 1000000000000000.125 << 1000000000000000.125;
    QTest::newRow("1e300") << 1e300 << 1e300;
    // Very large values already have no fraction, and must come back unchanged instead of
    // overflowing when scaled.
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << std::numeric_limits<double>::max();
    QTest::newRow("inf") << inf << inf;
    QTest::newRow("-inf") << -inf << -inf;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << std::numeric_limits<double>::quiet_NaN();
}

void FormatsTest::yuvarla() {
    QFETCH(double, x);
    QFETCH(double, expected);

    const double r = roundToCents(x);
    // NaN never equals itself, so only its NaN-ness is checked.
    if (std::isnan(expected)) {
        QVERIFY(std::isnan(r));
        return;
    }
    // Bit for bit: QCOMPARE on doubles would forgive the last digits.
    QVERIFY2(r == expected, qPrintable(exact(r) + " != " + exact(expected)));
    // == treats -0 and +0 as equal, so the sign is checked on its own.
    QCOMPARE(std::signbit(r), std::signbit(expected));
}

void FormatsTest::yuvarlaHalvesGoUp_data() {
    QTest::addColumn<qint64>("firstCent");
    QTest::addColumn<int>("count");

    // Each row sweeps count cent values starting at firstCent; the last row stops at 14 digits of
    // cents, 15 digits with the half.
    QTest::newRow("from 0") << qint64(0) << 200000;
    QTest::newRow("around 1 000 000") << qint64(99990000) << 20000;
    QTest::newRow("14 digits of cents") << qint64(12345678901234) << 20000;
    QTest::newRow("largest with 15 significant digits") << qint64(99999999999999) - 20000 << 20000;
}

// Every n.nn5 typed with up to 15 significant digits rounds away from zero, and every n.nn
// comes back as itself.
void FormatsTest::yuvarlaHalvesGoUp() {
    QFETCH(qint64, firstCent);
    QFETCH(int, count);

    // For cents = 123: half is 1.235, up is 1.24 and same is 1.23. Then roundToCents(1.235) must
    // be 1.24, roundToCents(-1.235) must be -1.24, and 1.23 must stay 1.23.
    for (qint64 cents = firstCent; cents < firstCent + count; ++cents) {
        const std::string digits = std::to_string(cents);
        const double half = parse(digits + "5e-3");
        const double up = parse(std::to_string(cents + 1) + "e-2");
        const double same = parse(digits + "e-2");
        // Only the positive half is shown in the message when any of the three checks fails.
        if (roundToCents(half) != up || roundToCents(-half) != -up || roundToCents(same) != same)
            QFAIL(qPrintable(QString::fromStdString(digits + "5e-3 -> ") + exact(roundToCents(half))));
    }
}

void FormatsTest::sayiBicimi_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");

    QTest::newRow("groups and decimals") << 1234567.891 << "1.234.567,89";
    QTest::newRow("leading zero") << 0.5 << "0,50";
    QTest::newRow("negative") << -2.346 << "-2,35";
    QTest::newRow("zero") << 0.0 << "0,00";
    QTest::newRow("-0") << -0.0 << "0,00";
    QTest::newRow("rounds to zero without a sign") << -0.004 << "0,00";
    QTest::newRow("one cent") << 0.01 << "0,01";
    QTest::newRow("half up as Yuvarla") << 2.345 << "2,35";
    QTest::newRow("1.005") << 1.005 << "1,01";
    // 999.995 rounds to 1000.00, so the result gains a group separator.
    QTest::newRow("carry makes a group") << 999.995 << "1.000,00";
    QTest::newRow("three digits") << 100.0 << "100,00";
    QTest::newRow("four digits") << -1234.5 << "-1.234,50";
    QTest::newRow("fourteen digits") << 12345678901234.5 << "12.345.678.901.234,50";
    // A value this large is still written out in full with groups, not in exponent form.
    QTest::newRow("beyond exact doubles") << 1e20 << "100.000.000.000.000.000.000,00";
}

void FormatsTest::sayiBicimi() {
    QFETCH(double, x);
    QFETCH(QString, expected);
    QCOMPARE(formatAmount(x), expected);
}

void FormatsTest::sayiBicimiShowsYuvarla_data() {
    QTest::addColumn<double>("scale");

    QTest::newRow("below 1") << 1.0;
    QTest::newRow("amounts") << 1e6;
    QTest::newRow("large amounts") << 1e12;
}

// What the grid shows is what roundToCents keeps, written as QLocale writes Turkish numbers.
void FormatsTest::sayiBicimiShowsYuvarla() {
    QFETCH(double, scale);

    // The Turkish locale groups with '.' and uses ',' as the decimal mark, the same as
    // formatAmount.
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    // A fixed seed makes the 20000 values the same on every run, so a failure can be reproduced.
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> value(-scale, scale);
    for (int i = 0; i < 20000; ++i) {
        double x = value(random);
        // Every other value is cut to three decimals, so values ending in a 5 in the third place,
        // the ties, are among those tested.
        if (i % 2 == 0) // also values typed with three decimals, half of them ties
            x = std::round(x * 1000) / 1000;
        const QString shown = formatAmount(x);
        // roundToCents has already chosen the cents, so QLocale only has to write them with two
        // decimals.
        const QString expected = turkish.toString(roundToCents(x), 'f', 2);
        if (shown != expected)
            QFAIL(qPrintable(exact(x) + ": " + shown + " != " + expected));
    }
}

void FormatsTest::doluMu_data() {
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("expected");

    QTest::newRow("open with rows") << true << 2 << true;
    QTest::newRow("open with one row") << true << 1 << true;
    // A set counts as having records only when it is open and has at least one row.
    QTest::newRow("open and empty") << true << 0 << false;
    QTest::newRow("closed with rows") << false << 3 << false;
}

void FormatsTest::doluMu() {
    QFETCH(bool, open);
    QFETCH(int, rows);
    QFETCH(bool, expected);

    // Each row has a single "x" cell; only the row count matters here.
    QList<QStringList> cells(rows, QStringList{"x"});
    QCOMPARE(hasRecords(makeSet(open, {ColumnType::String}, {"AD"}, cells)), expected);
}

void FormatsTest::seciliyeGit_data() {
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("sec");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<int>("recNo");

    const int i32 = int(ColumnType::Int32);
    // recNo starts at 7, so an untouched set keeps 7.
    QTest::newRow("closed") << false << i32 << "SEC" << QStringList{"1"} << false << 7;
    QTest::newRow("open and empty") << true << i32 << "SEC" << QStringList{} << false << 7;
    QTest::newRow("second row marked") << true << i32 << "SEC" << QStringList{"0", "1", "1"} << true << 1;
    QTest::newRow("first row marked") << true << i32 << "SEC" << QStringList{"1", "0"} << true << 0;
    // No cell holds exactly 1, so recNo goes one past the last row, to the row count 3.
    QTest::newRow("none marked: past the last") << true << i32 << "SEC" << QStringList{"0", "2", "-1"} << true << 3;
    // The marker column is found only by the name SEC. With "SECIM" nothing is found, and recNo
    // becomes the row count.
    QTest::newRow("no SEC column: past the last") << true << i32 << "SECIM" << QStringList{"1", "1"} << true << 2;
    QTest::newRow("name in any case") << true << i32 << "sec" << QStringList{"0", "1"} << true << 1;
    // A null cell is skipped; the first 1 after it is row 1.
    QTest::newRow("null is not marked") << true << i32 << "SEC" << QStringList{"", "1"} << true << 1;
    QTest::newRow("flag column") << true << int(ColumnType::Bool) << "SEC" << QStringList{"0", "1"} << true << 1;
    QTest::newRow("64-bit column") << true << int(ColumnType::Int64) << "SEC" << QStringList{"0", "0", "1"} << true
                                   << 2;
    // A number column marks a row whose value is 1.0, not 0.5.
    QTest::newRow("number column") << true << int(ColumnType::Float64) << "SEC" << QStringList{"0.5", "1.0"} << true
                                   << 1;
    // In a text column, " 1 " counts as marked but "01x" does not, so recNo is 2.
    QTest::newRow("text column") << true << int(ColumnType::String) << "SEC" << QStringList{"0", "01x", " 1 "}
                                 << true << 2;
}

void FormatsTest::seciliyeGit() {
    QFETCH(bool, open);
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QStringList, sec);
    QFETCH(bool, expected);
    QFETCH(int, recNo);

    QList<QStringList> rows;
    for (const QString &s : sec)
        rows.append(QStringList{"x", s});
    DataSet set = makeSet(open, {ColumnType::String, ColumnType(type)}, {"AD", name}, rows);
    // Sets the starting record number checked by the rows where nothing changes.
    set.recNo = 7;
    QCOMPARE(goToFirstMarked(set), expected);
    QCOMPARE(set.recNo, std::size_t(recNo));
}

void FormatsTest::sayiBicimiVer_data() {
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");

    const QString f = QString::fromLatin1(kAmountFormat);
    QTest::newRow("number columns get the format")
        << QList<int>{int(ColumnType::String), int(ColumnType::Float64), int(ColumnType::Int32), int(ColumnType::Float64)}
        << QStringList{} << QStringList{"", f, "", f};
    QTest::newRow("no number column changes nothing")
        << QList<int>{int(ColumnType::String), int(ColumnType::Int64), int(ColumnType::Date), int(ColumnType::DateTime)}
        << QStringList{} << QStringList{};
    QTest::newRow("formats of other columns kept")
        << QList<int>{int(ColumnType::Date), int(ColumnType::Float64), int(ColumnType::Bool)}
        << QStringList{"dd.MM.yyyy", "0.0", "E/H"} << QStringList{"dd.MM.yyyy", f, "E/H"};
    // With no columns, an entry already in the list is left as it is.
    QTest::newRow("no columns") << QList<int>{} << QStringList{"kalan"} << QStringList{"kalan"};
}

void FormatsTest::sayiBicimiVer() {
    QFETCH(QList<int>, types);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);

    QList<ColumnType> columnTypes;
    for (int t : types)
        columnTypes.append(ColumnType(t));
    DataSet set = makeSet(true, columnTypes, {}, {});
    // Sets the starting formats by hand, since makeSet leaves them empty.
    set.displayFormats.assign(before.begin(), before.end());
    setAmountFormat(set);
    QCOMPARE(QStringList(set.displayFormats.begin(), set.displayFormats.end()), after);
}

// No widgets are built in these tests, so they run without a GUI application.
QTEST_GUILESS_MAIN(FormatsTest)
#include "formats_test.moc"
