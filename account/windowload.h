#pragma once

#include "shell/pageload.h"

#include <QDialog>

namespace varnel {

// How an account window loads: its busy image runs while `read` runs in the background on a
// copy of the connection, and the answer fills the window through `fill(value)`. The window can
// be closed meanwhile; the answer of a window that is gone is dropped. A load that failed
// closes the window, then tells why: no window stays open empty or half filled.
template <class Read, class Fill>
void loadWindow(const ServerCalls &calls, QDialog *window, BusyIndicator *busy, Read read,
                Fill fill) {
    PageLoadParts parts;
    parts.busy = busy;
    runPageLoad(calls, window, std::move(parts), std::move(read),
                [window, fill = std::move(fill)](const auto &result) {
                    if (result)
                        fill(*result);
                    else
                        window->reject();
                });
}

} // namespace varnel
