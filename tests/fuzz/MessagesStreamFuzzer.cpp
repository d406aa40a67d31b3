// libFuzzer target for the daemon protocol's frame parser, which reads whatever any local process
// writes to the daemon's socket. Half of the inputs are taken as frames as they stand; the other
// half as plain text that is first wrapped in a valid frame, so that the JSON side is reached too
// (random bytes never pass the frame's authentication).
#include "FuzzSupport.h"

#include "ipc/MessagesStream.h"

#include <QByteArray>
#include <QVariantMap>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::setUpProcess();
    if (size == 0 || size > 4 * 1024 * 1024) {
        return 0;
    }

    const QByteArray input(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    QByteArray buffer = (data[0] & 1) ? Fuzz::validFrameAround(input) + input.right(16) : input;

    // The stream's read loop: take frames until the parser wants more bytes. Every round consumes
    // bytes or stops, so the bound only guards against a regression turning this into a hang.
    for (int round = 0; round < 100000; ++round) {
        QVariantMap message;
        const int before = buffer.size();
        const int result = MessagesStream::deserialize(buffer, message);
        if (result == MessagesStream::NeedMoreData) {
            break;
        }
        if (buffer.size() >= before) {
            __builtin_trap(); // a frame was dropped or decoded without consuming anything
        }
    }
    return 0;
}
