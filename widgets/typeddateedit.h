#pragma once

#include <QDateEdit>

namespace varnel {

// A date field ("dd.MM.yyyy") that takes a date typed in the Turkish order as it is written:
// "01.11.2026" gives 1 November 2026. A digit typed where nothing is selected replaces the
// section under the cursor instead of being refused, and the "." typed after a completed
// section, which has already moved on to the next one, is not taken as a second move.
class TypedDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit TypedDateEdit(const QDate &date, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_movedOn = false;          // the last digit completed its section and moved on
    Section m_typingIn = NoSection;  // the section the last digits went into
};

} // namespace varnel
