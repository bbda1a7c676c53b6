// Dates typed into a date field in the Turkish order, from where a user starts typing, against
// the dates they mean.

#include "widgets/typeddateedit.h"

#include <QLineEdit>
#include <QtTest>

using namespace varnel;

class TypedDateEditTest : public QObject {
    Q_OBJECT

  private slots:
    void typedDates_data() {
        QTest::addColumn<int>("cursor"); // where the text cursor stands, -1: the day selected
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        const QDate first(2026, 11, 1);
        QTest::newRow("whole date with dots") << -1 << "01.11.2026" << first;
        QTest::newRow("one-digit day and month") << -1 << "1.11.2026" << first;
        QTest::newRow("digits only") << -1 << "01112026" << first;
        QTest::newRow("from the start, nothing selected") << 0 << "01.11.2026" << first;
        // "13.12.2026" with the cursor between the month's digits: the month is typed over.
        QTest::newRow("over the month") << 4 << "11" << QDate(2026, 11, 13);
        QTest::newRow("over the year") << 10 << "2025" << QDate(2025, 12, 13);
    }
    void typedDates() {
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        TypedDateEdit edit(QDate(2026, 12, 13));
        edit.show();
        edit.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        edit.setFocus();
        QCOMPARE(edit.text(), QStringLiteral("13.12.2026"));
        if (cursor < 0) {
            edit.setSelectedSection(QDateTimeEdit::DaySection);
        } else {
            auto *line = edit.findChild<QLineEdit *>();
            line->deselect();
            line->setCursorPosition(cursor);
        }
        QTest::keyClicks(&edit, typed);
        QCOMPARE(edit.date(), date);
    }
};

QTEST_MAIN(TypedDateEditTest)
#include "typeddateedit_test.moc"
