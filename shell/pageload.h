#pragma once

#include <QPointer>

#include <functional>

class QWidget;

namespace varnel {

class BusyIndicator;

// What a page shows and locks while one of its loads runs.
struct PageLoadParts {
    BusyIndicator *busy = nullptr;       // shown and animated during the load
    QWidget *input = nullptr;            // disabled during the load (search box or grid)
    std::function<void()> detachGrid;    // stop the grid reading the data while it is filled
    std::function<void()> reattachGrid;  // give the grid its data back
};

// The page-load pattern: prepare on the UI thread, run `load` (true = failed, the error flag)
// on a worker with its own connection copy, then on the UI thread re-attach, enable, hide the
// busy image, run `done` with the flag, and on failure show the common connection error.
void runPageLoad(QObject *context, PageLoadParts parts, std::function<bool()> load,
                 std::function<void(bool hata)> done);

} // namespace varnel
