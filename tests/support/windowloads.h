#pragma once

// Whether a window still waits for its load: one of its busy images runs.

#include "widgets/busyindicator.h"

#include <QWidget>

namespace varnel::test {

inline bool stillLoading(const QWidget *window) {
    const auto images = window->findChildren<BusyIndicator *>();
    for (const BusyIndicator *image : images)
        if (image->running())
            return true;
    return false;
}

} // namespace varnel::test
