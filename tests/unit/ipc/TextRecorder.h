#pragma once

#include <QStringList>

class DaemonConnection;

// The state and error texts of a connection, in the order they were emitted.
class TextRecorder {
public:
    explicit TextRecorder(DaemonConnection& connection);
    const QStringList& texts() const { return m_texts; }
    void clear() { m_texts.clear(); }
    bool waitFor(int count) const;

private:
    QStringList m_texts;
};
