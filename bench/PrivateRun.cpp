/*
 * Re-executes the current program under unshare with a marker variable set in the environment, so
 * the relaunched copy sees the marker through isPrivate and runs its benchmark instead of
 * relaunching again.
 */
#include "PrivateRun.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace PrivateRun {

namespace {

const char* const marker = "LUMENHARBOR_BENCH_PRIVATE";

} // namespace

bool isPrivate()
{
    // Only the exact value "1" counts; relaunch sets it just before execvp, so the new process
    // inherits it.
    return qgetenv(marker) == "1";
}

int relaunch(int argc, char** argv, const QStringList& wrapper)
{
    // An empty /tmp and /var/log (tests/support/private-tmp.sh), keeping the trees this run uses
    // when they live under /tmp.
    const QByteArray sourceDir = qgetenv("LUMENHARBOR_SOURCE_DIR");
    std::vector<QByteArray> arguments { "unshare" };
    if (::geteuid() != 0) {
        // Without root, unshare needs a user namespace mapping the caller to root before it may
        // create mount and IPC namespaces.
        arguments.insert(arguments.end(), { "--user", "--map-root-user" });
    }
    arguments.insert(arguments.end(),
        { "--mount", "--ipc", "--propagation", "private", "--", sourceDir + "/tests/support/private-tmp.sh",
            "--var-log", "--keep", sourceDir, "--keep", qgetenv("LUMENHARBOR_BINARY_DIR"), "--" });
    for (const QString& word : wrapper) {
        arguments.push_back(QFile::encodeName(word));
    }
    arguments.push_back(QFile::encodeName(QCoreApplication::applicationFilePath()));
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    // These pointers point into the buffers of arguments, which must stay alive until execvp;
    // execvp also needs the trailing null pointer.
    std::vector<char*> pointers;
    for (QByteArray& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    ::setenv(marker, "1", 1);
    ::execvp("unshare", pointers.data());
    // execvp returns only on failure, for instance when unshare cannot be found, and errno then
    // holds the reason.
    std::fprintf(stderr, "%s: cannot run unshare: %s\n", argv[0], std::strerror(errno));
    return 1;
}

} // namespace PrivateRun
