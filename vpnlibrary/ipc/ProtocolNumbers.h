#pragma once

#include <QVariant>
#include <QtGlobal>

// Numbers inside protocol messages arrive as JSON numbers (doubles) from a peer that may send
// anything; these conversions never overflow.
namespace ProtocolNumbers {
// The value as an unsigned 64-bit integer; 0 when it is missing, negative, out of range or not a number.
quint64 toUnsigned64(const QVariant& value);
} // namespace ProtocolNumbers
