#pragma once

#include <QSignalSpy>

#include <initializer_list>

namespace SignalWait {
// Runs the event loop until one of the spies has recorded a signal or the time is up; true when
// a signal arrived. For outcomes that come as one of several signals.
bool any(std::initializer_list<const QSignalSpy*> spies, int timeoutMs = 5000);
// Counts of all spies added up.
int total(std::initializer_list<const QSignalSpy*> spies);
} // namespace SignalWait
