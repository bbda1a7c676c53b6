// Where the configuration points the server connection: the host's scheme picks TLS.

#include "server/connection.h"
#include "shell/configuration.h"

#include <QtTest>

using namespace varnel;

class ConfigurationTest : public QObject {
    Q_OBJECT
private slots:
    // Only an https scheme, in any case and with surrounding spaces or a trailing slash, selects
    // "https"; http and bare names give "tcp/ip", and the scheme and slash are removed from the
    // host name.
    void theHostsSchemePicksTheProtocol_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("name");
        QTest::newRow("bare name") << "sunucu.example" << "tcp/ip" << "sunucu.example";
        QTest::newRow("http") << "http://sunucu.example" << "tcp/ip" << "sunucu.example";
        QTest::newRow("https") << "https://b2b.toptan.example" << "https" << "b2b.toptan.example";
        QTest::newRow("https, upper case, slash") << " HTTPS://b2b.toptan.example/ " << "https"
                                                  << "b2b.toptan.example";
        QTest::newRow("address") << "127.0.0.1" << "tcp/ip" << "127.0.0.1";
    }
    void theHostsSchemePicksTheProtocol() {
        QFETCH(QString, host);
        QFETCH(QString, protocol);
        QFETCH(QString, name);
        Configuration configuration;
        configuration.serverHost = host;
        // The port and CA file are fixed so the test can check they are passed through unchanged.
        configuration.serverPort = QStringLiteral("443");
        configuration.caFile = QStringLiteral("/etc/varnel/ca.pem");
        ServerConnection connection;
        // Fills the connection's parameters from the configuration; the checks below read those
        // parameters back.
        pointAtServer(connection, configuration);
        QCOMPARE(QString::fromStdString(connection.param("CommunicationProtocol")), protocol);
        QCOMPARE(QString::fromStdString(connection.param("HostName")), name);
        QCOMPARE(connection.param("Port"), std::string("443"));
        QCOMPARE(connection.param("CAFile"), std::string("/etc/varnel/ca.pem"));
        // A copy for a background call goes the same way.
        QCOMPARE(connection.copy()->param("CommunicationProtocol"), protocol.toStdString());
    }
};

QTEST_MAIN(ConfigurationTest)
#include "configuration_test.moc"
