// The weighted layout of the grids, computed from plain column descriptions: weights over the
// grid's width, widths of their own, captions and whole values reserved, narrow windows fitted
// to contents or squeezed texts first.

#include "widgets/gridlayoutpolicy.h"

#include <QtTest>

#include <algorithm>

using namespace varnel;

// Lets QTest data columns and QFETCH carry a vector of LayoutColumn.
Q_DECLARE_METATYPE(std::vector<LayoutColumn>)

namespace {

using Widths = QList<int>;

// A weighted column with a caption 40 wide unless one is given; every other field keeps
// LayoutColumn's defaults.
LayoutColumn text(int weight, int caption = 40) {
    LayoutColumn c;
    c.weight = weight;
    c.captionWidth = caption;
    return c;
}

// A text column that also reserves the width of its whole value.
LayoutColumn amount(int weight, int wholeValue) {
    LayoutColumn c = text(weight);
    c.wholeValue = true;
    c.wholeValueWidth = wholeValue;
    return c;
}

// Works on a copy, so the helpers below can be nested, as in draggedTo(fixedAt(...)).
template <typename Change> LayoutColumn with(LayoutColumn c, Change change) {
    change(c);
    return c;
}

LayoutColumn fixedAt(LayoutColumn c, int width) {
    return with(c, [width](LayoutColumn &l) { l.fixedWidth = width; });
}
LayoutColumn draggedTo(LayoutColumn c, int width) {
    return with(c, [width](LayoutColumn &l) { l.draggedWidth = width; });
}
LayoutColumn content(LayoutColumn c, int width) {
    return with(c, [width](LayoutColumn &l) { l.contentWidth = width; });
}
LayoutColumn hidden(LayoutColumn c) {
    return with(c, [](LayoutColumn &l) { l.shown = false; });
}

} // namespace

class GridLayoutPolicyTest : public QObject {
    Q_OBJECT

  private slots:
    void widths_data();
    void widths();
    void widenedAfterNewRows();
};

void GridLayoutPolicyTest::widths_data() {
    QTest::addColumn<std::vector<LayoutColumn>>("columns");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("gridWidth");
    QTest::addColumn<int>("keepWeightsSlack"); // -1: fit to contents in narrow windows
    QTest::addColumn<Widths>("widths");

    const std::vector<LayoutColumn> three = {text(1), text(2), amount(1, 90)};
    // 1600: (1590 − 30) / 4 = 390 a weight.
    QTest::newRow("1600 by weight") << three << 1600 << 1590 << -1 << Widths{390, 780, 390};
    // 1590 − 30 − 100 leaves 1460 for 3 weights, 486 each after rounding down, so the
    // double-weight column gets 972.
    QTest::newRow("1600 fixed width first")
        << std::vector{fixedAt(text(1), 100), text(2), amount(1, 90)} << 1600 << 1590 << -1
        << Widths{100, 972, 486};
    // Only the dragged 150 is taken: 1410 / 3 = 470 a weight.
    QTest::newRow("1600 dragged width beats the fixed one")
        << std::vector{draggedTo(fixedAt(text(1), 100), 150), text(2), amount(1, 90)} << 1600
        << 1590 << -1 << Widths{150, 940, 470};
    // A caption of 500 exceeds the third column's 390 share and is reserved; (1560 − 500) / 3 =
    // 353.
    QTest::newRow("1600 caption reserved") << std::vector{text(1), text(2), text(1, 500)} << 1600
                                           << 1590 << -1 << Widths{353, 706, 500};
    // (1560 − 450) / 3 = 370.
    QTest::newRow("1600 whole amount reserved") << std::vector{text(1), text(2), amount(1, 450)}
                                                << 1600 << 1590 << -1 << Widths{370, 740, 450};
    // A hidden column reads -1 and takes no weight: 1560 / 2 = 780.
    QTest::newRow("1600 hidden column left alone")
        << std::vector{text(1), hidden(text(2)), amount(1, 90)} << 1600 << 1590 << -1
        << Widths{780, -1, 780};
    // With no room left, the other columns fall back to their caption of 40 and whole value of 90.
    QTest::newRow("1600 fixed width beyond the grid: the others keep caption and value")
        << std::vector{fixedAt(text(1), 1500), text(1), amount(1, 90)} << 1600 << 1590 << -1
        << Widths{1500, 40, 90};
    // 1024: contents, the user's widths, amounts never narrower than their values.
    QTest::newRow("1024 fits contents")
        << std::vector{content(text(1), 80), content(text(2), 200), content(amount(1, 90), 60)}
        << 1024 << 1014 << -1 << Widths{80, 200, 90};
    // The fixed 300 gives way to content 80, the dragged 150 beats content 200, and content 120 is
    // above the value 90.
    QTest::newRow("1024 ignores fixed widths, keeps dragged ones")
        << std::vector{content(fixedAt(text(1), 300), 80), content(draggedTo(text(2), 150), 200),
                       content(amount(1, 90), 120)}
        << 1024 << 1014 << -1 << Widths{80, 150, 120};
    QTest::newRow("1152 is still narrow")
        << std::vector{content(text(1), 80), content(hidden(text(2)), 200)} << 1152 << 1142 << -1
        << Widths{80, -1};
    // (1000 − 10) / 4 = 247 a weight after rounding down; 988 in all stays within 1000 − 10.
    QTest::newRow("1024 keeping weights") << three << 1024 << 1000 << 10 << Widths{247, 494, 247};
    // 229 − 30 = 199 for captions of 60 + 60 and a value of 150: the texts give way to 24.
    QTest::newRow("narrow: texts give way first")
        << std::vector{text(1, 60), text(1, 60), amount(1, 150)} << 800 << 229 << 30
        << Widths{24, 24, 150};
    // 150 − 30 = 120: the texts stay at 24 each and the amount gets the remaining 72.
    QTest::newRow("narrower: then the amount")
        << std::vector{text(1, 60), text(1, 60), amount(1, 151)} << 800 << 150 << 30
        << Widths{24, 24, 72};
    // 230 − 30 − 100 = 100: the fixed 100 is kept, the text takes 24 and the amount the other 76.
    QTest::newRow("narrow: widths of their own stay")
        << std::vector{fixedAt(text(1), 100), text(1, 60), amount(1, 150)} << 800 << 230 << 30
        << Widths{100, 24, 76};
}

void GridLayoutPolicyTest::widths() {
    QFETCH(std::vector<LayoutColumn>, columns);
    QFETCH(int, windowWidth);
    QFETCH(int, gridWidth);
    QFETCH(int, keepWeightsSlack);
    QFETCH(Widths, widths);

    GridLayoutPolicy policy;
    if (keepWeightsSlack >= 0)
        policy.keepWeightsWhenNarrow(keepWeightsSlack);
    // A policy told to keep its weights never fits to contents; otherwise it does so only at or
    // below kWideWindow.
    QCOMPARE(policy.fitsToContents(windowWidth),
             keepWeightsSlack < 0 && windowWidth <= GridLayoutPolicy::kWideWindow);
    const std::vector<int> got = policy.widths(columns, windowWidth, gridWidth);
    QCOMPARE(Widths(got.cbegin(), got.cend()), widths);
    if (keepWeightsSlack >= 0) { // a grid that keeps its weights never scrolls sideways
        int total = 0;
        // Hidden columns report -1 and are counted as 0.
        for (int w : got)
            total += std::max(0, w);
        QVERIFY2(total <= gridWidth - keepWeightsSlack, qPrintable(QString::number(total)));
    }
}

void GridLayoutPolicyTest::widenedAfterNewRows() {
    const std::vector<LayoutColumn> columns = {content(text(1), 80), content(amount(1, 90), 60),
                                               content(amount(1, 50), 60),
                                               hidden(content(amount(1, 90), 10))};
    GridLayoutPolicy policy;
    // Shown columns widen to their content, with amounts never below their whole value: content 60
    // becomes 90, while content 60 beats the value 50. The hidden one reads -1.
    QCOMPARE(policy.widened(columns), (std::vector<int>{80, 90, 60, -1}));
    policy.keepWeightsWhenNarrow(30); // it lays the columns out again instead
    QCOMPARE(policy.widened(columns), (std::vector<int>{-1, -1, -1, -1}));
}

QTEST_GUILESS_MAIN(GridLayoutPolicyTest)
#include "gridlayoutpolicy_test.moc"
