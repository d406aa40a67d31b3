#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// Hears nftables' change notifications (the kernel's netlink group that `nft monitor` listens to)
// and says when a table may have gone or changed: a table, chain or rule was deleted (`nft delete
// table`, `nft flush ruleset` or `flush table`, a firewall service reloading), a rule was added, or
// notifications were lost because they came faster than they were read. The monitor watches the
// network namespace the daemon runs in.
class NftablesMonitor : public QObject {
    Q_OBJECT

public:
    explicit NftablesMonitor(QObject* parent = nullptr);
    ~NftablesMonitor() override;

    // False with `problem` set when the kernel refused the subscription.
    bool start(QString* problem);
    bool isActive() const { return m_descriptor >= 0; }

signals:
    // Emitted once per batch of notifications that deleted or changed a table (or may have).
    void tableMayBeGone();

private:
    void readNotifications();

    int m_descriptor = -1;
    QSocketNotifier* m_notifier = nullptr;
};
