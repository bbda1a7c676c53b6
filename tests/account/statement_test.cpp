// The statement's running balance and side marks, and which window a statement row opens.

#include "account/statement.h"
#include "core/formats.h"
#include "server/errors.h"

#include <QtTest>

#include <vector>

using namespace varnel;

namespace {

// Each (debit, credit) pair becomes a row. BAKIYE is preset to 999 and D to "?", so every value
// the test reads back must have been written by writeRunningBalance.
DataTable statementOf(const std::vector<std::pair<double, double>> &rows) {
    DataTable t;
    const auto debit = t.addColumn("BORC", ColumnType::Float64);
    const auto credit = t.addColumn("ALACAK", ColumnType::Float64);
    t.addColumn("BAKIYE", ColumnType::Float64);
    const auto side = t.addColumn("D", ColumnType::String);
    for (const auto &[d, c] : rows) {
        const auto r = t.appendRow();
        t.setNumber(r, debit, d);
        t.setNumber(r, credit, c);
        t.setNumber(r, t.requireColumn("BAKIYE"), 999); // the server's value is overwritten
        t.setText(r, side, "?");
    }
    return t;
}

} // namespace

class StatementTest : public QObject {
    Q_OBJECT
  private slots:
    void runningBalance_data() {
        QTest::addColumn<QList<double>>("debits");
        QTest::addColumn<QList<double>>("credits");
        QTest::addColumn<QStringList>("balances");
        QTest::addColumn<QStringList>("sides");
        // The balance adds each debit and subtracts each credit: 100, then 100-30=70, then
        // 70-100=-30. A positive balance is marked B, a negative one A, and one that is zero to
        // the cent gets a single blank. Amounts are formatted with a decimal comma.
        QTest::newRow("debit then credits")
            << QList<double>{100, 0, 0} << QList<double>{0, 30, 100}
            << QStringList{"100,00", "70,00", "-30,00"} << QStringList{"B", "B", "A"};
        QTest::newRow("exactly zero is blank")
            << QList<double>{50, 0} << QList<double>{0, 50} << QStringList{"50,00", "0,00"}
            << QStringList{"B", " "};
        // 0.1+0.2-0.3 is not exactly zero in double arithmetic, yet the side is blank because it
        // is judged at the cent.
        QTest::newRow("zero to the cent is blank")
            << QList<double>{0.1, 0.2, 0} << QList<double>{0, 0, 0.3}
            << QStringList{"0,10", "0,30", "0,00"} << QStringList{"B", "B", " "};
        // 0.005 rounds up to 0,01, so it takes side B. A credit of 0.004 gives -0.004, which the
        // next row expects to show as 0,00 with a blank side.
        QTest::newRow("half a cent rounds to a side")
            << QList<double>{0.005} << QList<double>{0} << QStringList{"0,01"} << QStringList{"B"};
        QTest::newRow("below half a cent has none")
            << QList<double>{0} << QList<double>{0.004} << QStringList{"0,00"} << QStringList{" "};
        // With no rows there is nothing to write and no exception is expected.
        QTest::newRow("no rows") << QList<double>{} << QList<double>{} << QStringList{}
                                 << QStringList{};
    }
    void runningBalance() {
        QFETCH(QList<double>, debits);
        QFETCH(QList<double>, credits);
        QFETCH(QStringList, balances);
        QFETCH(QStringList, sides);
        std::vector<std::pair<double, double>> rows;
        // Debits and credits are paired by index, so every data row must give both lists the same
        // length.
        for (qsizetype i = 0; i < debits.size(); ++i)
            rows.emplace_back(debits[i], credits[i]);
        DataTable t = statementOf(rows);
        writeRunningBalance(t);
        QStringList shown, marks;
        for (std::size_t r = 0; r < t.rowCount(); ++r) {
            shown << formatAmount(t.number(r, t.requireColumn("BAKIYE")));
            marks << QString::fromStdString(t.text(r, t.requireColumn("D")));
        }
        QCOMPARE(shown, balances);
        QCOMPARE(marks, sides);
    }

    // The balance is kept in full precision; only the side reads it to the cent.
    void balanceKeepsFullPrecision() {
        DataTable t = statementOf({{0.1, 0}, {0.2, 0}, {0, 0.3}});
        writeRunningBalance(t);
        // The comparison is exact, so BAKIYE must hold the unrounded sum (a tiny non-zero value),
        // not 0.
        QCOMPARE(t.number(2, t.requireColumn("BAKIYE")), 0.1 + 0.2 - 0.3);
    }

    void nullAmountsCountAsZero() {
        DataTable t = statementOf({{10, 0}, {5, 0}});
        // The null debit in row 1 must count as zero, so the balance stays at row 0's 10.
        t.setNull(1, t.requireColumn("BORC"));
        writeRunningBalance(t);
        QCOMPARE(t.number(1, t.requireColumn("BAKIYE")), 10.0);
    }

    void columnsOfTheWrongKindAreRefused_data() {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<int>("balanceType");
        QTest::addColumn<int>("sideType");
        // In these rows one of the four columns is left out. In the last two all columns are
        // present ("missing" is empty) but BAKIYE or D has the wrong type.
        QTest::newRow("no BORC") << "BORC" << int(ColumnType::Float64) << int(ColumnType::String);
        QTest::newRow("no ALACAK")
            << "ALACAK" << int(ColumnType::Float64) << int(ColumnType::String);
        QTest::newRow("no BAKIYE")
            << "BAKIYE" << int(ColumnType::Float64) << int(ColumnType::String);
        QTest::newRow("no D") << "D" << int(ColumnType::Float64) << int(ColumnType::String);
        QTest::newRow("BAKIYE as text") << "" << int(ColumnType::String) << int(ColumnType::String);
        QTest::newRow("D as a number") << "" << int(ColumnType::Float64) << int(ColumnType::Int32);
    }
    void columnsOfTheWrongKindAreRefused() {
        QFETCH(QString, missing);
        QFETCH(int, balanceType);
        QFETCH(int, sideType);
        DataTable t;
        // BORC and ALACAK are always Float64 when present, so only the named column or type can
        // cause the refusal.
        for (const char *amount : {"BORC", "ALACAK"})
            if (missing != amount)
                t.addColumn(amount, ColumnType::Float64);
        if (missing != "BAKIYE")
            t.addColumn("BAKIYE", ColumnType(balanceType));
        if (missing != "D")
            t.addColumn("D", ColumnType(sideType));
        // One row is added, and every case must throw DataError.
        t.appendRow();
        QVERIFY_THROWS_EXCEPTION(DataError, writeRunningBalance(t));
    }

    void documentKind_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        // "Fatura" anywhere in the name, matched case-sensitively, gives Invoice. Only the exact
        // names "Tahsilat" and "Tediye" give Collection. A trailing blank, a longer name, lower
        // case or an empty name gives None.
        QTest::newRow("sale invoice") << "Satış Faturası" << int(DocumentKind::Invoice);
        QTest::newRow("return invoice") << "İade Faturası" << int(DocumentKind::Invoice);
        QTest::newRow("Fatura inside") << "xFaturay" << int(DocumentKind::Invoice);
        QTest::newRow("collection") << "Tahsilat" << int(DocumentKind::Collection);
        QTest::newRow("payment") << "Tediye" << int(DocumentKind::Collection);
        QTest::newRow("longer collection name") << "Tahsilat Makbuzu" << int(DocumentKind::None);
        QTest::newRow("collection with a blank") << "Tahsilat " << int(DocumentKind::None);
        QTest::newRow("lower case fatura") << "satış faturası" << int(DocumentKind::None);
        QTest::newRow("lower case tahsilat") << "tahsilat" << int(DocumentKind::None);
        QTest::newRow("transfer") << "Virman" << int(DocumentKind::None);
        QTest::newRow("empty") << "" << int(DocumentKind::None);
        // Invoice wins here even though the name starts with "Tahsilat".
        QTest::newRow("collection invoice") << "Tahsilat Faturası" << int(DocumentKind::Invoice);
    }
    void documentKind() {
        QFETCH(QString, name);
        QFETCH(int, kind);
        // The kind is compared as int because the data column stores the enum as an int.
        QCOMPARE(int(documentKindOf(name)), kind);
    }
};

QTEST_MAIN(StatementTest)
#include "statement_test.moc"
