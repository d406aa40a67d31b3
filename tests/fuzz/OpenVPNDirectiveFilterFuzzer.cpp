// libFuzzer target for the directive filter, which reads the configuration text that any member
// of the client group sends to the root daemon. Besides crashes it traps on a broken promise of
// the filter: what it writes must read back as the same directives and blocks (openvpn reads
// exactly what was checked), hold no control character and no line longer than openvpn reads in
// one piece.
#include "openvpn/OpenVPNDirectiveFilter.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 2 * static_cast<std::size_t>(OpenVPNDirectiveFilter::maximumTextBytes)) {
        return 0;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QString refusal;
    const auto result = OpenVPNDirectiveFilter::filter(text, &refusal);
    if (!result) {
        if (refusal.isEmpty()) {
            __builtin_trap(); // a refusal the log could not explain
        }
        return 0;
    }
    const QByteArray written = result->text().toUtf8();
    if (!written.endsWith('\n')) {
        __builtin_trap();
    }
    const QByteArrayList lines = written.left(written.size() - 1).split('\n');
    for (const QByteArray& line : lines) {
        if (line.size() + 1 > OpenVPNDirectiveFilter::maximumLineBytes) {
            __builtin_trap();
        }
        for (const char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
                __builtin_trap();
            }
        }
    }
    if (OpenVPNDirectiveFilter::filter(result->text()) != result) {
        __builtin_trap();
    }
    return 0;
}
