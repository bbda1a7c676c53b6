#pragma once

#include <QString>

namespace varnel {

// Where this build talks to: the per-build constants, each overridable at run time by an
// environment variable of the same name (VARNEL_SERVER_HOST, VARNEL_SERVER_PORT,
// VARNEL_WEB_ROOT, VARNEL_ECHO_PAGE, VARNEL_DOWNLOAD_SERVER).
struct Configuration {
    QString serverHost;
    QString serverPort;
    QString webRoot;        // the wholesaler's web site, ending in "/"
    QString echoPage;       // the public-IP echo page
    QString downloadServer; // where new program versions are downloaded from
    QString aliasSerial1;
    QString aliasSerial2;
    QString aliasReplacement;
};

const Configuration &configuration();

} // namespace varnel
