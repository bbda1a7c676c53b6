#pragma once

// Answers the message boxes a test's windows open: every few milliseconds it looks for a
// modal QMessageBox, writes down its caption and text, and presses the button the test asked
// for (by caption), or the default button.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

namespace varnel::test {

struct SeenMessage {
    QString caption;
    QString text;
    QStringList buttons;
    QString focused;
};

class MessageBoxAnswerer : public QObject {
public:
    MessageBoxAnswerer() {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &MessageBoxAnswerer::look);
        m_timer.start();
    }

    // The next boxes get these buttons pressed, in order; after that, the default button.
    void answerWith(QStringList captions) { m_answers = std::move(captions); }
    const QList<SeenMessage> &seen() const { return m_seen; }
    QStringList texts() const {
        QStringList t;
        for (const SeenMessage &m : m_seen)
            t << m.text;
        return t;
    }
    void clear() { m_seen.clear(); }

private:
    void look() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("answered").toBool())
            return;
        // Read the box once it has settled: shown, with the focus inside it.
        QWidget *focus = QApplication::focusWidget();
        const int waited = box->property("waited").toInt();
        if ((!focus || !box->isAncestorOf(focus)) && waited < 25) {
            box->setProperty("waited", waited + 1);
            return;
        }
        box->setProperty("answered", true);
        SeenMessage message{box->windowTitle(), box->text(), {}, {}};
        for (QAbstractButton *b : box->buttons()) {
            message.buttons << b->text();
            if (b->hasFocus())
                message.focused = b->text();
        }
        m_seen << message;
        QAbstractButton *press = box->defaultButton();
        if (!m_answers.isEmpty()) {
            const QString caption = m_answers.takeFirst();
            for (QAbstractButton *b : box->buttons())
                if (b->text() == caption)
                    press = b;
        }
        if (press)
            QMetaObject::invokeMethod(press, &QAbstractButton::click, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(box, &QDialog::reject, Qt::QueuedConnection);
    }

    QTimer m_timer;
    QStringList m_answers;
    QList<SeenMessage> m_seen;
};

} // namespace varnel::test
