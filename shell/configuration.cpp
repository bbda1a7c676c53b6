/*
 * Fills a Configuration from environment variables, falling back to the build's constants, and
 * hands the server address to a ServerConnection as named parameters. pointAtServer reads only the
 * fields it is given.
 */
#include "configuration.h"

#include "server/connection.h"
#include "varnel/config.h"

#include <QProcessEnvironment>

namespace varnel {

namespace {

QString setting(const QProcessEnvironment &env, const char *name, const char *builtIn) {
    const QString value = env.value(QString::fromLatin1(name));
    // An empty variable counts as unset and falls back to the built-in value.
    return value.isEmpty() ? QString::fromUtf8(builtIn) : value;
}

// Adds one slash only when it is missing; "a/" stays as it is.
QString withSlash(QString address) {
    if (!address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    return address;
}

} // namespace

Configuration Configuration::fromEnvironment() {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    Configuration c;
    c.serverHost = setting(env, "VARNEL_SERVER_HOST", config::kServerHost);
    c.serverPort = setting(env, "VARNEL_SERVER_PORT", config::kServerPort);
    c.webRoot = withSlash(setting(env, "VARNEL_WEB_ROOT", config::kWebRoot));
    c.echoPage = setting(env, "VARNEL_ECHO_PAGE", config::kEchoPage);
    c.downloadServer = withSlash(setting(env, "VARNEL_DOWNLOAD_SERVER", config::kDownloadServer));
    c.aliasSerial1 = QString::fromUtf8(config::kAliasSerial1);
    c.aliasSerial2 = QString::fromUtf8(config::kAliasSerial2);
    c.aliasReplacement = QString::fromUtf8(config::kAliasReplacement);
    // This setting has no built-in value, so it stays empty when the variable is unset.
    c.caFile = env.value(QStringLiteral("VARNEL_CA_FILE"));
    return c;
}

void pointAtServer(ServerConnection &connection, const Configuration &configuration) {
    QString host = configuration.serverHost.trimmed();
    std::string protocol = "tcp/ip";
    if (host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        protocol = "https";
        host = host.mid(8);
    } else if (host.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        host = host.mid(7);
    }
    // Removes every trailing slash, so "name//" becomes "name".
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    connection.setParam("CommunicationProtocol", protocol);
    connection.setParam("HostName", host.toStdString());
    connection.setParam("Port", configuration.serverPort.toStdString());
    // The CA path is passed even when it is empty.
    connection.setParam("CAFile", configuration.caFile.toStdString());
}

} // namespace varnel
