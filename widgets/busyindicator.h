#pragma once

#include <QTimer>
#include <QWidget>

namespace varnel {

// The small animated busy image shown while a load runs; hidden when idle.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QSize size, QWidget *parent = nullptr);

    void start(); // shows and animates
    void stop();  // stops and hides
    bool running() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_timer;
    int m_step = 0;
};

} // namespace varnel
