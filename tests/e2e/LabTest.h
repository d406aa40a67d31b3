#pragma once

#include "TunnelLab.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

// A test with a TunnelLab of its own: skipped where namespaces and OpenVPN cannot run, the lab up
// before the test's body, and the client and the daemons pointed at the lab's API host. What the
// tests look at in the client namespace is read here.
class LabTest : public ::testing::Test {
protected:
    // The daemon's kill-switch table and tunnel interface (references: the daemon's constants may be
    // initialised after this file's).
    static const QString& killSwitchTable;
    static const QString& tunnelInterface;

    void SetUp() override;

    // One ping from the client namespace that was answered within a second.
    bool ping(const QString& address) const;
    // The client namespace's /etc/resolv.conf as its programs see it.
    QByteArray clientResolver() const;
    bool tunnelInterfaceExists() const;
    // `nft list tables` in the client namespace.
    QByteArray tables() const;
    bool hasKillSwitchTable() const;

    TunnelLab lab;
};
