#pragma once

#include "LabDaemon.h"
#include "TunnelLab.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// A test with a TunnelLab of its own: skipped where namespaces and OpenVPN cannot run, the lab up
// before the test's body, and the client and the daemons pointed at the lab's API host. What the
// tests look at in the client namespace is read here.
class LabTest : public ::testing::Test {
protected:
    // The daemon's tunnel interface (a reference: the daemon's constants may be initialised after
    // this file's).
    static const QString& tunnelInterface;

    void SetUp() override;
    // Lines a test adds to the server's configuration (a route it pushes, say).
    virtual QStringList serverLines() const { return {}; }

    // The kill-switch table of the lab's daemon instance.
    QString table() const;

    // One ping from the client namespace that was answered within a second.
    bool ping(const QString& address) const;
    // The client namespace's /etc/resolv.conf as its programs see it.
    QByteArray clientResolver() const;
    bool tunnelInterfaceExists() const;
    // `nft list tables` in the client namespace.
    QByteArray tables() const;
    bool hasKillSwitchTable() const;

    TunnelLab lab;
    // The name suffix of the lab's daemon instance (every LabDaemon of the lab), for its clients.
    const QString suffix = LabDaemon::nameSuffix(lab);
};
