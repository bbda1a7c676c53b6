/*
 * Tracks across key presses whether the last digit moved QDateEdit to the next section and which
 * section digits are going into. Clicks and focus-in reset both.
 */
#include "typeddateedit.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <utility>

namespace varnel {

TypedDateEdit::TypedDateEdit(const QDate &date, QWidget *parent) : QDateEdit(date, parent) {
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
}

void TypedDateEdit::keyPressEvent(QKeyEvent *event) {
    const QString typed = event->text();
    const bool digit = typed.size() == 1 && typed.front().isDigit();
    const bool separator = typed == QLatin1String(".") || typed == QLatin1String(",") ||
                           typed == QLatin1String("/");
    // std::exchange clears the flag, so only the first separator after an automatic move is
    // swallowed, and a second one reaches QDateEdit.
    if (separator && std::exchange(m_movedOn, false)) {
        event->accept();
        return;
    }
    // Selecting the section lets its first digit replace it. Later digits in the same section are
    // not reselected, so they append.
    if (digit && !lineEdit()->hasSelectedText() && currentSection() != m_typingIn)
        setSelectedSection(currentSection());
    const Section before = currentSection();
    QDateEdit::keyPressEvent(event);
    m_movedOn = digit && currentSection() != before;
    m_typingIn = digit && !m_movedOn ? currentSection() : NoSection;
}

void TypedDateEdit::focusInEvent(QFocusEvent *event) {
    m_movedOn = false;
    m_typingIn = NoSection;
    QDateEdit::focusInEvent(event);
}

void TypedDateEdit::mousePressEvent(QMouseEvent *event) {
    m_movedOn = false;
    m_typingIn = NoSection;
    QDateEdit::mousePressEvent(event);
}

} // namespace varnel
