#pragma once

#include <QString>

namespace varnel {

// Where this build talks to.
struct Configuration {
    QString serverHost;
    QString serverPort;
    QString webRoot;        // the wholesaler's web site, ending in "/"
    QString echoPage;       // the public-IP echo page
    QString downloadServer; // where new program versions are downloaded from, ending in "/"
    QString aliasSerial1;
    QString aliasSerial2;
    QString aliasReplacement;

    // The per-build constants, each overridable at run time by the environment variable of the
    // same name (VARNEL_SERVER_HOST, VARNEL_SERVER_PORT, VARNEL_WEB_ROOT, VARNEL_ECHO_PAGE,
    // VARNEL_DOWNLOAD_SERVER).
    static Configuration fromEnvironment();
};

} // namespace varnel
