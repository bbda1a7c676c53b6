#pragma once

#include "servercall.h"

#include "widgets/busyindicator.h"

#include <QPointer>

#include <cstdint>
#include <functional>

namespace varnel {

// Numbers one page's loads, so that a load a later one superseded (the tab shown again while
// it ran) neither fills the page nor reports: only the newest answer is shown.
class LoadSequence {
public:
    std::uint64_t begin() { return ++m_latest; }
    bool isLatest(std::uint64_t load) const { return load == m_latest; }

private:
    std::uint64_t m_latest = 0;
};

// What a page shows and locks while one of its loads runs.
struct PageLoadParts {
    BusyIndicator *busy = nullptr;               // shown and animated during the load
    std::function<void(bool enabled)> setInput;  // the input that started the load, off meanwhile
    std::function<void()> detachGrid;            // stop the grid reading the data while it is filled
    std::function<void()> reattachGrid;          // give the grid its data back
    LoadSequence *sequence = nullptr;            // the page's loads, when one may overtake another
};

// The page-load pattern: prepare on the UI thread, run `call` in the background on a copy of
// the connection, then on the UI thread re-attach, enable, hide the busy image, run
// `done(result)`, and show what went wrong: the common connection text when the server could
// not be reached, the error's own text when the call raised. With a sequence, the answer of a
// load that a newer one superseded only gives the grid back (detaching is counted) and is
// dropped; the newest load enables, stops the busy image and reports.
template <class Call, class Done>
void runPageLoad(const ServerCalls &calls, QObject *owner, PageLoadParts parts, Call call,
                 Done done) {
    const std::uint64_t load = parts.sequence ? parts.sequence->begin() : 0;
    if (parts.busy)
        parts.busy->start();
    if (parts.setInput)
        parts.setInput(false);
    if (parts.detachGrid)
        parts.detachGrid();
    calls.inBackground(owner, std::move(call),
                       [calls, parts, busy = QPointer<BusyIndicator>(parts.busy),
                        done = std::move(done), load](auto result) mutable {
                           if (parts.reattachGrid)
                               parts.reattachGrid();
                           if (parts.sequence && !parts.sequence->isLatest(load))
                               return;
                           if (parts.setInput)
                               parts.setInput(true);
                           if (busy)
                               busy->stop();
                           done(result);
                           calls.report(result);
                       });
}

} // namespace varnel
