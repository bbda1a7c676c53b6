/*
 * Builds the shared client context from the environment's configuration and this machine's
 * identity, and turns a captured exception into display text.
 */
#include "appcontext.h"

#include "core/workstation.h"
#include "shell/messagedialog.h"

namespace varnel {

// The computer id is derived with the configuration's alias values, so the configuration must be
// read first.
WorkstationIdentity WorkstationIdentity::ofThisMachine(const Configuration &c) {
    return {varnel::computerName(), varnel::userName(), varnel::internalIp(),
            varnel::computerId(IdAliases{c.aliasSerial1, c.aliasSerial2, c.aliasReplacement})};
}

AppContext AppContext::forThisMachine() {
    Configuration configuration = Configuration::fromEnvironment();
    WorkstationIdentity workstation = WorkstationIdentity::ofThisMachine(configuration);
    // The error display opens an error message with a single OK button.
    return {std::move(configuration), std::move(workstation), [](const QString &message) {
                showMessage(message, MessageKind::Error, MessageButton::Ok, MessageFocus::Ok);
            }};
}

QString messageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Bilinmeyen hata");
    }
}

} // namespace varnel
