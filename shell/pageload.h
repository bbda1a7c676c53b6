#pragma once

#include "servercall.h"

#include "widgets/busyindicator.h"

#include <QPointer>

#include <functional>

namespace varnel {

// What a page shows and locks while one of its loads runs.
struct PageLoadParts {
    BusyIndicator *busy = nullptr;               // shown and animated during the load
    std::function<void(bool enabled)> setInput;  // the input that started the load, off meanwhile
    std::function<void()> detachGrid;            // stop the grid reading the data while it is filled
    std::function<void()> reattachGrid;          // give the grid its data back
};

// The page-load pattern: prepare on the UI thread, run `call` in the background on a copy of
// the connection, then on the UI thread re-attach, enable, hide the busy image, run
// `done(result)`, and show what went wrong: the common connection text when the server could
// not be reached, the error's own text when the call raised.
template <class Call, class Done>
void runPageLoad(const ServerCalls &calls, QObject *owner, PageLoadParts parts, Call call,
                 Done done) {
    if (parts.busy)
        parts.busy->start();
    if (parts.setInput)
        parts.setInput(false);
    if (parts.detachGrid)
        parts.detachGrid();
    calls.inBackground(owner, std::move(call),
                       [calls, parts, busy = QPointer<BusyIndicator>(parts.busy),
                        done = std::move(done)](auto result) mutable {
                           if (parts.reattachGrid)
                               parts.reattachGrid();
                           if (parts.setInput)
                               parts.setInput(true);
                           if (busy)
                               busy->stop();
                           done(result);
                           calls.report(result);
                       });
}

} // namespace varnel
