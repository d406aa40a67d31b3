#pragma once

#include "vpn/BaseVPNLayer.h"

#include <QStringList>

// The seven signals of a layer as one sequence of lines: "status: Connecting", "state: ...",
// "error: ...", "message: ...", "vpn error: ... (auth)", "statistics: 1/2", "abort".
class LayerRecorder {
public:
    explicit LayerRecorder(BaseVPNLayer& layer);

    const QStringList& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }
    // For the signals of a layer's own that a test records as well.
    void add(const QString& line) { m_lines << line; }
    bool waitFor(const QString& line, int timeoutMs = 5000) const;

    static QString statusLine(BaseVPNLayer::Status status);

private:
    QStringList m_lines;
};
