#pragma once

#include "openvpn/AcceptedConfiguration.h"

#include <QString>

#include <optional>

// The gate between a configuration text that any member of the client group sends and the openvpn
// process that the daemon runs as root: an allow-list of directives and inline blocks, read with
// openvpn's own tokenizer rules. Anything that runs a program, loads a plugin or library, opens a
// management channel, changes user, group, directory or root, names a file, or that the list does
// not know is refused, as are control characters, over-long lines and over-long texts.
class OpenVPNDirectiveFilter {
public:
    // The accepted directives and inline blocks, from which the text for openvpn is written, so that
    // what openvpn reads is exactly what was checked. std::nullopt when the text is refused;
    // `refusal` (optional) then says why, for the daemon's log (it never contains credential or key
    // material).
    static std::optional<AcceptedConfiguration> filter(const QString& configuration, QString* refusal = nullptr);

    // Longest text accepted, in UTF-8 bytes.
    static constexpr int maximumTextBytes = 128 * 1024;
    // Longest line accepted, in UTF-8 bytes with its line end: openvpn reads a configuration in
    // 256-byte pieces and takes the rest of a longer line as a line of its own.
    static constexpr int maximumLineBytes = 255;
};
