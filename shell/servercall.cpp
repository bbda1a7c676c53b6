/*
 * Holds the parts of the server-call helper that are not templates. Failures are sorted for
 * resending and for the user's message, and non-server errors are appended to a log file. Action
 * keys are made here. BusyState installs a WindowInputBlock, disables the page and starts the busy
 * image. Its destructor removes the block, stops the image, re-enables the page, and brings back
 * window activation and focus.
 */
#include "servercall.h"

#include "core/workstation.h"
#include "server/errors.h"
#include "shell/messagedialog.h"
#include "widgets/busyindicator.h"

#include <QApplication>
#include <QEvent>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

namespace varnel {

// Only a ServerError counts as an answer. Any other exception, including the ProtocolError from
// zeroOrOne, leaves the outcome unknown and allows a resend.
bool leavesOutcomeUnknown(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ServerError &) {
        return false;
    } catch (...) {
        return true;
    }
}

// A 2 from method "X" throws ProtocolError "X: expected 0 or 1, got 2".
std::int32_t zeroOrOne(std::int32_t value, const char *method) {
    if (value != 0 && value != 1)
        throw ProtocolError(std::string(method) + ": expected 0 or 1, got " +
                            std::to_string(value));
    return value;
}

QString ServerCalls::userMessageOf(const std::exception_ptr &error) {
    // A null error gives empty text.
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const ServerError &e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        // Only errors other than ServerError reach the log; the user sees the general text.
        logFailure(messageOf(error));
        return kNoValidAnswer;
    }
}

void logFailure(const QString &detail) {
    const QString folder = settingsFolder();
    // With no settings folder, or a log that will not open, the detail is silently dropped.
    if (folder.isEmpty())
        return;
    QFile log(folder + QStringLiteral("/hata.log"));
    if (!log.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream(&log) << QDateTime::currentDateTime().toString(Qt::ISODate) << ' ' << detail
                      << '\n';
}

namespace detail {

std::string newActionKey() {
    quint64 words[2];
    // Two 64-bit words from the system generator, each written as 16 zero-padded hex digits, give
    // a 32-character key.
    QRandomGenerator::system()->fillRange(words);
    return QStringLiteral("%1%2")
        .arg(words[0], 16, 16, QLatin1Char('0'))
        .arg(words[1], 16, 16, QLatin1Char('0'))
        .toStdString();
}

void showCannotConnect() {
    showMessage(kCannotConnect, MessageKind::Error, MessageButton::Ok, MessageFocus::Ok);
}

WindowInputBlock::WindowInputBlock(QWidget *window) : m_window(window) {
    // An application-wide filter sees the events of every object, so eventFilter itself picks out
    // the blocked window.
    QCoreApplication::instance()->installEventFilter(this);
}

WindowInputBlock::~WindowInputBlock() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool WindowInputBlock::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Close:
        // Only user input is stopped; painting, timers and other events pass, so the window keeps
        // painting.
        break;
    default:
        return false;
    }
    QWidget *widget = qobject_cast<QWidget *>(watched);
    if (!widget && watched)
        widget = qobject_cast<QWidget *>(watched->parent()); // a shortcut's owner
    // Widgets of other windows, such as dialogs the action opens, pass. So does everything once
    // the window is gone and the pointer is null.
    if (!m_window || !widget || widget->window() != m_window)
        return false;
    // Ignoring a Close event as well keeps the window open.
    event->ignore();
    return true;
}

BusyState::BusyState(BusyTarget target) : m_page(target.page), m_image(target.image) {
    // The input block is installed before the page is disabled.
    if (m_page)
        m_block = std::make_unique<WindowInputBlock>(m_page->window());
    if (m_page) {
        m_wasEnabled = m_page->isEnabled();
        // The focus is remembered only when it lies in the page's window.
        QWidget *focus = QApplication::focusWidget();
        if (focus && focus->window() == m_page->window())
            m_focus = focus;
        m_page->setEnabled(false);
    }
    if (m_image)
        m_image->start();
}

BusyState::~BusyState() {
    // The block is removed first, so the activation and focus set below are not caught by it.
    m_block.reset();
    if (m_image)
        m_image->stop();
    if (!m_page)
        return;
    m_page->setEnabled(m_wasEnabled);
    // Disabling took the focus, and a disabled window may lose its activation to nobody: both
    // come back, so that the keyboard goes on where it was.
    QWidget *window = m_page->window();
    if (!QApplication::activeWindow() && window->isVisible())
        window->activateWindow();
    if (m_focus && m_focus->isEnabled())
        m_focus->setFocus();
}

} // namespace detail

} // namespace varnel
