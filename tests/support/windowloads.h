#pragma once

// Watching a window that loads: whether it still waits for its load, and a guard that closes a
// window left open too long, so that a test whose window never closes goes on.

#include "widgets/busyindicator.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace varnel::test {

inline bool stillLoading(const QWidget *window) {
    const auto images = window->findChildren<BusyIndicator *>();
    for (const BusyIndicator *image : images)
        if (image->running())
            return true;
    return false;
}

// Closes the modal window still open `after` its start; fired() says whether it had to.
class OverdueWindowGuard {
  public:
    explicit OverdueWindowGuard(int after = 10000) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto *shown = QApplication::activeModalWidget()) {
                m_fired = true;
                shown->close();
            }
        });
        m_timer.start(after);
    }
    bool fired() const { return m_fired; }

  private:
    QTimer m_timer;
    bool m_fired = false;
};

} // namespace varnel::test
