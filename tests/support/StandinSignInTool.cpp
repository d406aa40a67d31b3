// Signs the stand-in service's demo account into the per-user settings that XDG_CONFIG_HOME points
// at, and prints the account's servers one a line. The stand-in's variables come from the
// environment (LUMENHARBOR_ACCOUNT_API, LUMENHARBOR_PLATFORM_API, LUMENHARBOR_CA_CERTS).
#include "StandinSignIn.h"

#include "core/Crypto.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // The records are encrypted with the client's constants.
    Crypto::initialize();
    QCoreApplication app(argc, argv);
    QString error;
    const QStringList servers = StandinSignIn::signIn(&error);
    if (servers.isEmpty()) {
        std::fprintf(stderr, "standin_sign_in: %s\n", qPrintable(error));
        return 1;
    }
    for (const QString& server : servers) {
        std::printf("%s\n", server.toUtf8().constData());
    }
    return 0;
}
