#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace varnel::bench {

// The offscreen platform says this for every window that lays itself out; nothing to act on.
inline void quietPlatformNotes() {
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (message.contains(QLatin1String("does not support propagateSizeHints")))
                return;
            if (previous)
                previous(type, context, message);
            else
                std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        });
}

} // namespace varnel::bench
