// Prints the computer ID the client sends at sign-in on this machine.

#include "shell/appcontext.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const auto configuration = varnel::Configuration::fromEnvironment();
    const auto workstation = varnel::WorkstationIdentity::ofThisMachine(configuration);
    std::puts(workstation.computerId.toUtf8().constData());
    return 0;
}
