#pragma once

#include <QString>

// Checks on the file of a local socket name, e.g. one left behind by a process that crashed.
class LocalSocketFile {
public:
    // Whether some process accepts connections on the socket file at `path` right now.
    static bool isListening(const QString& path);
    // Frees `path` for a new server: removes it if it is a socket file that nobody listens on.
    // Anything else at that path (a live socket, a regular file, a link) is left alone and the
    // result is false; a path that does not exist is free.
    static bool removeIfStale(const QString& path);
};
