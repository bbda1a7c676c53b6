/*
 * Fetches a stock item's picture from the server without blocking the dialog, and shows it in the
 * stock detail dialog. `loadServerPicture` runs `ResimVer5` in the background, which fills the
 * bytes and the announced size. The result is handed to `showLoadedPicture`. That function passes
 * an unreachable server to `calls.report`, shows any other failure in a message box prefixed by
 * the error's kind, and shows only a complete picture. `done`, when set, is told whether the
 * picture was shown.
 */
#include "itempicture.h"

#include "stockdetaildialog.h"

#include "shell/servercall.h"

#include <QMessageBox>

#include <typeinfo>

namespace varnel {

namespace {

// The derived checks come before `typeid`, because `typeid(...).name()` gives an
// implementation-defined name.
QString errorKind(const std::exception &e) {
    if (dynamic_cast<const ServerError *>(&e))
        return QStringLiteral("ServerError");
    if (dynamic_cast<const ProtocolError *>(&e))
        return QStringLiteral("ProtocolError");
    if (dynamic_cast<const ConnectionError *>(&e))
        return QStringLiteral("ConnectionError");
    return QString::fromLatin1(typeid(e).name());
}

struct Picture {
    Bytes bytes;
    std::int64_t announced = 0;
};

bool showLoadedPicture(const ServerCalls &calls, const CallResult<Picture> &picture,
                       StockDetailDialog &dialog) {
    if (picture.isUnreachable()) {
        calls.report(picture);
        return false;
    }
    if (!picture) {
        try {
            std::rethrow_exception(picture.error());
        } catch (const std::exception &e) {
            QMessageBox::information(&dialog, QString(),
                                     errorKind(e) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        } catch (...) {
            QMessageBox::information(&dialog, QString(), messageOf(picture.error()));
        }
        return false;
    }
    // Only a picture whose every announced byte arrived is shown.
    const Bytes &bytes = picture->bytes;
    // An announced size of zero or less shows nothing. So does any shortfall: 10,000 bytes
    // announced and 8,192 received returns false.
    if (picture->announced <= 0 || static_cast<std::int64_t>(bytes.size()) != picture->announced)
        return false;
    return dialog.showPicture(QByteArray(reinterpret_cast<const char *>(bytes.data()),
                                         static_cast<qsizetype>(bytes.size())),
                              "JPEG");
}

} // namespace

void loadServerPicture(const ServerCalls &calls, int stockNumber, StockDetailDialog &dialog,
                       std::function<void(bool shown)> done) {
    calls.inBackground(
        &dialog,
        [stockNumber](TServerMethods1Client &client) {
            Picture p;
            p.bytes = client.ResimVer5(stockNumber, p.announced);
            return p;
        },
        [calls, dialog = &dialog, done = std::move(done)](const CallResult<Picture> &picture) {
            const bool shown = showLoadedPicture(calls, picture, *dialog);
            if (done)
                done(shown);
        });
}

} // namespace varnel
