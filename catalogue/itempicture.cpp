#include "itempicture.h"

#include "stockdetaildialog.h"

#include "shell/messagedialog.h"
#include "server/servermethods1client.h"

#include <QMessageBox>

#include <typeinfo>

namespace varnel {

namespace {

QString errorKind(const std::exception &e) {
    if (dynamic_cast<const ServerError *>(&e))
        return QStringLiteral("ServerError");
    if (dynamic_cast<const ProtocolError *>(&e))
        return QStringLiteral("ProtocolError");
    if (dynamic_cast<const ConnectionError *>(&e))
        return QStringLiteral("ConnectionError");
    return QString::fromLatin1(typeid(e).name());
}

} // namespace

bool ResimYukle(ServerConnection &bagc, int stokno, Tstokayarinti &dialog) {
    if (!BaglantiAc(bagc, 1))
        return false;
    bool shown = false;
    try {
        TServerMethods1Client client(bagc);
        std::int64_t boy = 0;
        const Bytes bytes = client.ResimVer5(stokno, boy);
        // Only a picture whose every announced byte arrived is shown.
        if (boy > 0 && static_cast<std::int64_t>(bytes.size()) == boy)
            shown = dialog.resmiYukle(QByteArray(reinterpret_cast<const char *>(bytes.data()),
                                                 static_cast<qsizetype>(bytes.size())),
                                      "JPEG");
    } catch (const std::exception &e) {
        QMessageBox::information(&dialog, QString(),
                                 errorKind(e) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    bagc.close();
    return shown;
}

} // namespace varnel
