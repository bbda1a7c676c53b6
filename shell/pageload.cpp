/*
 * Runs `load` off the UI thread between locking and restoring the page. The busy image starts, the
 * input is turned off and the grid is detached first. Then, on `context`, the steps are reversed,
 * `done` is called, and a connection message is shown when `load` returned true.
 */
#include "pageload.h"

#include "shell/async.h"
#include "shell/messagedialog.h"
#include "widgets/busyindicator.h"

#include <QWidget>

#include <memory>

namespace varnel {

void runPageLoad(QObject *context, PageLoadParts parts, std::function<bool()> load,
                 std::function<void(bool hata)> done) {
    // Shared because the background lambda writes it and the completion lambda reads it
    // afterwards.
    auto hata = std::make_shared<bool>(false);
    if (parts.busy)
        parts.busy->start();
    if (parts.input)
        parts.input->setEnabled(false);
    if (parts.detachGrid)
        parts.detachGrid();
    // Guarded pointers, so a widget destroyed during the load is skipped instead of touched.
    QPointer<QWidget> input = parts.input;
    QPointer<BusyIndicator> busy = parts.busy;
    Async([hata, load = std::move(load)] { *hata = load(); })
        .Await(context, [hata, input, busy, reattach = parts.reattachGrid,
                         done = std::move(done)] {
            if (reattach)
                reattach();
            if (input)
                input->setEnabled(true);
            if (busy)
                busy->stop();
            if (done)
                done(*hata);
            if (*hata)
                MesajGoster(kBaglantiHatasi, MesajTuru::Hata, Dugme::Tamam, Odak::Tamam);
        });
}

} // namespace varnel
