#include "SignalWait.h"

#include <QTest>

namespace SignalWait {

int total(std::initializer_list<const QSignalSpy*> spies)
{
    int count = 0;
    for (const QSignalSpy* spy : spies) {
        count += spy->count();
    }
    return count;
}

bool any(std::initializer_list<const QSignalSpy*> spies, int timeoutMs)
{
    return QTest::qWaitFor([&spies] { return total(spies) > 0; }, timeoutMs);
}

} // namespace SignalWait
