#pragma once

#include <QString>

namespace varnel {

class ServerConnection;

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
    QString caFile; // PEM file of a private authority the server's certificate may come from

    // The per-build constants, each overridable at run time by the environment variable of the
    // same name (VARNEL_SERVER_HOST, VARNEL_SERVER_PORT, VARNEL_WEB_ROOT, VARNEL_ECHO_PAGE,
    // VARNEL_DOWNLOAD_SERVER); VARNEL_CA_FILE has no built-in value.
    static Configuration fromEnvironment();
};

// Points `connection` at the configured server. A host written "https://name" is reached over
// TLS, its certificate checked for "name" (the system's authorities and the CA file); a bare
// name or "http://name" over plain HTTP.
void pointAtServer(ServerConnection &connection, const Configuration &configuration);

} // namespace varnel
