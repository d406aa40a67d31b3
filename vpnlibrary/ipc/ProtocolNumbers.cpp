#include "ipc/ProtocolNumbers.h"

#include <cmath>

namespace ProtocolNumbers {

quint64 toUnsigned64(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // 2^64 is the first double that does not fit.
        if (!std::isfinite(number) || number < 0.0 || number >= 18446744073709551616.0) {
            return 0;
        }
        return static_cast<quint64>(number);
    }
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong() < 0 ? 0 : static_cast<quint64>(value.toLongLong());
    default: {
        bool ok = false;
        const quint64 number = value.toULongLong(&ok);
        return ok ? number : 0;
    }
    }
}

} // namespace ProtocolNumbers
