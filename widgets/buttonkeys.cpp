/*
 * Makes Enter press the focused button and makes the arrow keys step through a group of radio
 * buttons, for every widget in the application. One filter is installed on qApp, so eventFilter
 * sees every key press. It keeps only unmodified presses aimed at an enabled button. For an arrow
 * on a radio button it calls moveInRadioGroup, which gets the enabled, visible members in order
 * from radioGroupOf, then focuses and clicks the neighbour.
 */
#include "buttonkeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QRadioButton>

namespace varnel {

namespace {

// The radio buttons `button` chooses among, in their order: its button group's, or the
// auto-exclusive ones beside it in its parent.
QList<QAbstractButton *> radioGroupOf(QRadioButton *button) {
    QList<QAbstractButton *> group;
    if (QButtonGroup *buttons = button->group())
        group = buttons->buttons();
    else if (button->autoExclusive() && button->parentWidget())
        for (QRadioButton *sibling :
             button->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
            if (sibling->autoExclusive() && !sibling->group())
                group << sibling;
    // Disabled or hidden buttons are dropped before indexing, so an arrow key skips over them.
    group.removeIf([](QAbstractButton *b) { return !b->isEnabled() || !b->isVisible(); });
    return group;
}

bool moveInRadioGroup(QRadioButton *button, int key) {
    const QList<QAbstractButton *> group = radioGroupOf(button);
    const qsizetype at = group.indexOf(button);
    if (at < 0 || group.size() < 2)
        return false;
    const bool forward = key == Qt::Key_Down || key == Qt::Key_Right;
    // Going back adds size − 1 instead of subtracting 1, so the index never goes negative. With 3
    // buttons and the focus on the first, Up gives (0 + 2) % 3 = 2, the last one; Down on the last
    // gives (2 + 1) % 3 = 0.
    QAbstractButton *next = group[(at + (forward ? 1 : group.size() - 1)) % group.size()];
    next->setFocus(Qt::TabFocusReason);
    // click() checks the button and emits its signals as a mouse click does, so an arrow key
    // chooses a button even when none was checked.
    next->click();
    return true;
}

} // namespace

ButtonKeys::ButtonKeys(QObject *parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

bool ButtonKeys::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    // Key presses reach the widget that has the focus.
    if (!button || !button->isEnabled())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // The keypad flag is masked out so that Enter on the keypad counts as unmodified; any other
    // modifier leaves the key to the widget.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held Enter is swallowed without another click, so one press gives exactly one click.
        if (key->isAutoRepeat())
            return true;
        button->click();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (auto *radio = qobject_cast<QRadioButton *>(button))
            return moveInRadioGroup(radio, key->key());
        return false;
    default:
        return false;
    }
}

} // namespace varnel
