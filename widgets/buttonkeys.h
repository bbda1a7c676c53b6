#pragma once

#include <QObject>

namespace varnel {

// The keys a desktop user expects of buttons, in every window of the application: Enter
// presses the focused button (push button, check box, radio button) as Space does, also outside
// a dialog, and an arrow key in a group of radio buttons moves to the next one and chooses it,
// also when none was chosen yet. Watches the whole application while it lives.
class ButtonKeys : public QObject {
    Q_OBJECT
public:
    explicit ButtonKeys(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace varnel
