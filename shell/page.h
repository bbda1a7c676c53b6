#pragma once

#include "core/userkind.h"

#include <QWidget>

namespace varnel {

class BusyIndicator;
class PageHost;
class ServerCalls;
struct AppContext;
struct TSonucBilgisi;

// What every page gets from the window that hosts it.
struct PageContext {
    const AppContext &app;
    const ServerCalls &calls;
    const TSonucBilgisi &session; // the signed-in user and the customer it acts for
    PageHost &host;
    BusyIndicator *busy = nullptr; // the search row's busy image for this page's loads, if any
};

// One tab of the main window. The window tells a page only these three things; everything
// else a page does on its own or through its context.
class Page : public QWidget {
public:
    using QWidget::QWidget;

    // The page became the current tab.
    virtual void shown() {}
    // The signed-in user's kind: what the page shows to it.
    virtual void applyUserKind(UserKind kind) { Q_UNUSED(kind); }
    // The main window's width changed.
    virtual void windowWidthChanged(int width) { Q_UNUSED(width); }
};

} // namespace varnel
