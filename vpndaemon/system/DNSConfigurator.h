#pragma once

#include "system/DNSSettings.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Puts the resolvers a VPN server pushes in place for the tunnel's lifetime and puts back what was
// there before. Where systemd-resolved runs, the resolvers are set on the tunnel's link (and leave
// with it); otherwise Debian's resolvconf takes them as the tunnel's interface entry when it is
// installed; otherwise the resolver file itself is rewritten in place and its earlier content
// written back afterwards. Only programs and files the daemon names are used. What was done is also
// written to a state file, so that a daemon that did not stop cleanly can undo it when it starts
// again.
class DNSConfigurator {
public:
    // `resolverFile` given: always use that file (a namespace's own file in tests, say); empty:
    // choose as described above, with /etc/resolv.conf as the file. `stateFile` (optional) lies in
    // a directory only root can write to.
    explicit DNSConfigurator(QString resolverFile = {}, QString stateFile = {});
    ~DNSConfigurator();
    DNSConfigurator(const DNSConfigurator&) = delete;
    DNSConfigurator& operator=(const DNSConfigurator&) = delete;

    // Applies `settings` for the tunnel on `interfaceName`; a description of what was done for the
    // log, or nullopt with `problem` set.
    std::optional<QString> apply(const QString& interfaceName, const DNSSettings& settings, QString* problem);
    // Undoes the last apply, if any; a description for the log (empty when there was nothing).
    QString restore();
    // Undoes what the state file says an earlier daemon applied; a description for the log (empty
    // when there was nothing).
    QString recover();

    // The name of the tunnel's record for Debian's resolvconf, chosen so that resolvconf ranks it
    // before the records of the machine's other interfaces.
    static QString resolvconfRecord(const QString& interfaceName);
    // The resolver file's text for `settings` (the resolvers on port 53).
    static QByteArray resolverFileText(const QString& interfaceName, const DNSSettings& settings);

private:
    enum class Mechanism { None, Resolved, Resolvconf, File };

    Mechanism choose() const;
    QString resolverPath() const;
    void saveState() const;

    QString m_resolverFile;
    QString m_stateFile;
    Mechanism m_applied = Mechanism::None;
    QString m_interfaceName;
    QString m_record;
    QByteArray m_previousContent;
    QByteArray m_writtenContent;
};
