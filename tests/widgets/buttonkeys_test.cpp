// The keys of buttons in any window: Enter presses the focused push button, check box or radio
// button; arrows move through a group of radio buttons and choose, also from none chosen; keys
// with a modifier and keys of other widgets are left alone.

#include "widgets/buttonkeys.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace varnel;

namespace {

// A window with a push button, a check box, three radio buttons in a group and two left to
// their auto-exclusion.
struct Window {
    // Top-level window of the test. Every widget below is created with it or looseBox as parent,
    // so they are deleted along with it. Being the first member, it is built before the members
    // that take &widget and destroyed after them.
    QWidget widget;
    QPushButton *push = new QPushButton(QStringLiteral("Gönder"), &widget);
    QCheckBox *check = new QCheckBox(QStringLiteral("Beni hatırla"), &widget);
    QLineEdit *line = new QLineEdit(&widget);
    // A plain member, not a child of widget. Each grouped radio is added with its own index as id,
    // so checkedId() reads back as the index, or -1 while none is checked.
    QButtonGroup group;
    QList<QRadioButton *> grouped;
    // Parent of the two loose radio buttons. Auto-exclusion works among siblings, so this box
    // keeps the loose pair exclusive only with each other, apart from the grouped three.
    QWidget *looseBox = new QWidget(&widget);
    QList<QRadioButton *> loose;

    Window() {
        auto *layout = new QVBoxLayout(&widget);
        layout->addWidget(push);
        layout->addWidget(check);
        layout->addWidget(line);
        for (int i = 0; i < 3; ++i) {
            auto *radio = new QRadioButton(QString::number(i), &widget);
            layout->addWidget(radio);
            group.addButton(radio, i);
            grouped << radio;
        }
        auto *looseLayout = new QVBoxLayout(looseBox);
        for (int i = 0; i < 2; ++i)
            looseLayout->addWidget(loose.emplace_back(new QRadioButton(looseBox)));
        layout->addWidget(looseBox);
    }
};

} // namespace

// Each test builds its own Window and waits until it is the active window before sending keys.
// This way setFocus takes effect and the key events reach the focused widget.
class ButtonKeysTest : public QObject {
    Q_OBJECT
    ButtonKeys m_keys;

  private slots:
    // The keypad Enter row carries KeypadModifier, as a real keypad key does, and still has to
    // press. Ctrl+Return has a modifier, so nothing may be pressed.
    void enterPressesTheFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("pressed");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
    }
    void enterPressesTheFocusedButton() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, pressed);
        Window w;
        w.widget.show();
        w.widget.activateWindow();
        // Without an active window setFocus may not give focus, and the key clicks below would go
        // elsewhere.
        QVERIFY(QTest::qWaitForWindowActive(&w.widget));
        QSignalSpy clicks(w.push, &QPushButton::clicked);
        w.push->setFocus();
        QTest::keyClick(w.push, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(clicks.size(), pressed ? 1 : 0);
        w.check->setFocus();
        QTest::keyClick(w.check, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The check box starts unchecked, so a single press leaves it checked, and no press leaves
        // it false.
        QCOMPARE(w.check->isChecked(), pressed);
        w.grouped[2]->setFocus();
        QTest::keyClick(w.grouped[2], Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Enter on the focused third grouped button checks it, giving id 2. Otherwise no button in
        // the group is checked and checkedId() is -1.
        QCOMPARE(w.group.checkedId(), pressed ? 2 : -1);
    }

    // Keys on other widgets stay theirs: a line edit's Enter and arrows.
    void otherWidgetsKeepTheirKeys() {
        Window w;
        w.widget.show();
        w.widget.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.widget));
        QSignalSpy returns(w.line, &QLineEdit::returnPressed);
        QSignalSpy clicks(w.push, &QPushButton::clicked);
        w.line->setFocus();
        w.line->setText(QStringLiteral("AB"));
        QTest::keyClick(w.line, Qt::Key_Return);
        QTest::keyClick(w.line, Qt::Key_Left);
        // The line edit's own returnPressed fires once, and the push button, though in the same
        // window, is not clicked.
        QCOMPARE(returns.size(), 1);
        QCOMPARE(clicks.size(), 0);
        QCOMPARE(w.line->cursorPosition(), 1);
        QCOMPARE(QApplication::focusWidget(), w.line);
    }

    // Each case starts with the first radio focused and unchecked. "chosen" gives, after each key,
    // the index in the list of the button that must be both focused and the only one checked.
    void arrowsChooseInARadioGroup_data() {
        QTest::addColumn<bool>("buttonGroup");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QList<int>>("chosen"); // after each key
        QTest::newRow("down from none chosen")
            << true << QList<int>{Qt::Key_Down, Qt::Key_Down} << QList<int>{1, 2};
        // Up from the first button wraps to the last, index 2, and Down from there wraps back to
        // index 0.
        QTest::newRow("down past the last wraps")
            << true << QList<int>{Qt::Key_Up, Qt::Key_Down} << QList<int>{2, 0};
        QTest::newRow("right and left") << true << QList<int>{Qt::Key_Right, Qt::Key_Left}
                                        << QList<int>{1, 0};
        // The loose pair has only two buttons: Down goes to 1, and a second Down wraps to 0.
        QTest::newRow("auto-exclusive siblings")
            << false << QList<int>{Qt::Key_Down, Qt::Key_Down} << QList<int>{1, 0};
    }
    void arrowsChooseInARadioGroup() {
        QFETCH(bool, buttonGroup);
        QFETCH(QList<int>, keys);
        QFETCH(QList<int>, chosen);
        Window w;
        w.widget.show();
        w.widget.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.widget));
        // Binds to whichever list the case tests, without copying it.
        const QList<QRadioButton *> &radios = buttonGroup ? w.grouped : w.loose;
        radios.first()->setFocus();
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // Each arrow moves the focus, so every key goes to whatever widget holds the focus at
            // that moment.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(keys[i]));
            QRadioButton *expected = radios[chosen[i]];
            QCOMPARE(QApplication::focusWidget(), expected);
            // Only the expected button may be checked; every other button in the list must be
            // unchecked.
            for (QRadioButton *radio : radios)
                QCOMPARE(radio->isChecked(), radio == expected);
        }
    }
};

QTEST_MAIN(ButtonKeysTest)
#include "buttonkeys_test.moc"
