#pragma once

#include "configuration.h"

#include <QString>

#include <exception>
#include <functional>

namespace varnel {

// This workstation as the server knows it, read once at start.
struct WorkstationIdentity {
    QString computerName;
    QString userName;
    QString internalIp;
    QString computerId; // with the build's alias table applied

    static WorkstationIdentity ofThisMachine(const Configuration &configuration);
};

// Shows the message of an error that no caller handled (the general error display).
using ErrorDisplay = std::function<void(const QString &message)>;

// What the whole client shares, built once in main(). Tests build their own, so that one
// process can run windows against several servers.
struct AppContext {
    Configuration configuration;
    WorkstationIdentity workstation;
    ErrorDisplay showError;

    // The build's configuration, this machine, errors shown in a "Hata" message.
    static AppContext forThisMachine();
};

// An error's own text; "Bilinmeyen hata" for one that carries none.
QString messageOf(std::exception_ptr error);

} // namespace varnel
