#pragma once

#include <QStyle>

#include <span>

class QWidget;

namespace varnel {

class Page;
struct PageContext;

// One tab of the main window.
struct PageRow {
    const char *name;    // the tab's object name
    const char *caption; // the tab's caption before any load writes a count into it
    QStyle::StandardPixmap icon;
    Page *(*make)(const PageContext &context, QWidget *parent);
    const char *busyImage = nullptr; // the search row's busy image for the page's loads
    int hiddenFromKind = 0;          // the user kind that does not get the tab (0: none)
};

// The tabs of the main window, in their order.
std::span<const PageRow> pageTable();

} // namespace varnel
