/*
 * Checks the search-text helpers against fixed rows. Folding upper-cases text, turns Turkish
 * letters into plain capitals, and keeps digits, punctuation and blanks. The validator, fed one
 * typed character at a time, must end with the same text as folding the whole string. A search
 * needs at least three characters that are not leading or trailing blanks. A tab caption of the
 * form "count=title" is split into a title and a count, and only a positive count gives a "(n)"
 * badge.
 */
#include "catalogue/searchtext.h"
#include "widgets/pagetabs.h"

#include <QtTest>

using namespace varnel;

class SearchTextTest : public QObject {
    Q_OBJECT
private slots:
    void folding_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Dotted and dotless i both fold to plain I, and ş, ğ, ü, ö and ç lose their marks.
        QTest::newRow("Turkish small letters") << "şğüöçı" << "SGUOCI";
        QTest::newRow("Turkish capitals") << "ŞĞÜÖÇİ" << "SGUOCI";
        QTest::newRow("plain i") << "fiat" << "FIAT";
        QTest::newRow("part number kept") << "0 986-494.123/a" << "0 986-494.123/A";
        QTest::newRow("blanks kept") << "  fren balatası" << "  FREN BALATASI";
    }
    void folding() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(foldSearchText(typed), shown);
        // Typed into a box with the validator, one character at a time.
        QString box;
        SearchTextValidator validator;
        // Each pass validates the whole box so far, so every prefix must already come out folded.
        // The box is changed in place through the QValidator reference.
        for (const QChar c : typed) {
            box += c;
            // The cursor is put at the end, as it is after typing a character.
            int position = box.size();
            validator.validate(box, position);
        }
        QCOMPARE(box, shown);
    }

    void threeCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enough");
        // Blanks at either end are not counted, so "  AB  " has only two characters.
        QTest::newRow("two letters in blanks") << "  AB  " << false;
        QTest::newRow("three letters") << "ABC" << true;
        QTest::newRow("three with leading blanks") << "   ABC" << true;
        QTest::newRow("empty") << "" << false;
        // Blanks between letters count: "A B" is three characters.
        QTest::newRow("inner blank counts") << "A B" << true;
    }
    void threeCharacters() {
        QFETCH(QString, text);
        QFETCH(bool, enough);
        QCOMPARE(searchTextLongEnough(text), enough);
    }

    void badgeCaptions_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("count"); // -1: no count
        QTest::newRow("plain") << "Stok Listesi" << "Stok Listesi" << -1;
        QTest::newRow("count") << "125=Stok Listesi" << "Stok Listesi" << 125;
        // The count is still read when it is zero or negative, but it gives no badge.
        QTest::newRow("zero: no badge") << "0=Sepet" << "Sepet" << 0;
        QTest::newRow("negative: no badge") << "-2=Sepet" << "Sepet" << -2;
        // A prefix that is not a number leaves the caption whole as the title.
        QTest::newRow("not a number") << "x=Sepet" << "x=Sepet" << -1;
        // Only the first '=' splits, so the title keeps any later '='.
        QTest::newRow("equals in title") << "3=A=B" << "A=B" << 3;
    }
    void badgeCaptions() {
        QFETCH(QString, caption);
        QFETCH(QString, title);
        QFETCH(int, count);
        const bool badge = count > 0;
        const BadgeCaption parsed = parseBadgeCaption(caption);
        QCOMPARE(parsed.title, title);
        QCOMPARE(parsed.count.value_or(-1), count);
        QCOMPARE(parsed.hasBadge(), badge);
        // Expected badge text for count 125 is "(125)", and the empty string when there is no
        // badge.
        QCOMPARE(parsed.badgeText(), badge ? QStringLiteral("(%1)").arg(count) : QString());
    }
};

QTEST_MAIN(SearchTextTest)
#include "searchtext_test.moc"
