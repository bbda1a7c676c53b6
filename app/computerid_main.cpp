// Prints the computer ID the client sends at sign-in on this machine.

#include "shell/workstationid.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::puts(varnel::workstationId().toUtf8().constData());
    return 0;
}
