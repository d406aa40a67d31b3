#pragma once

#include "system/IPAddress.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

struct nl_cache;
struct nl_cache_mngr;
struct nl_sock;
class QSocketNotifier;

// Watches, over rtnetlink, the way the machine would reach one address outside a tunnel: which
// interface, which gateway, which addresses of that interface. Says when that way goes (link down,
// carrier lost, address or route removed) and when it comes back or becomes another one (another
// network, another address), so that a tunnel to that address can be restored at once instead of
// after its keep-alive runs out. Routes through the tunnel's own interface do not count: they are
// not a way to the server. Watches the network namespace the daemon runs in.
class NetworkPathMonitor : public QObject {
    Q_OBJECT

public:
    // The way to the watched address, as far as a tunnel to it cares.
    struct Path {
        int interfaceIndex = 0;
        QString gateway; // empty on a directly connected network
        QStringList addresses; // the interface's global addresses of the watched address's family

        bool operator==(const Path& other) const
        {
            return interfaceIndex == other.interfaceIndex && gateway == other.gateway && addresses == other.addresses;
        }
        bool operator!=(const Path& other) const { return !(*this == other); }
        QString text() const;
    };

    // Changes come in bursts (a link going down removes its addresses and routes one by one): they
    // are looked at once this long after the first of a burst.
    static constexpr int SettleMs = 150;

    explicit NetworkPathMonitor(QObject* parent = nullptr);
    ~NetworkPathMonitor() override;

    // Starts watching the way to `address`, ignoring routes through `tunnelInterface`; the way found
    // now is the reference and is not reported. False with `problem` set when rtnetlink cannot be
    // read.
    bool watch(const IPAddress& address, const QString& tunnelInterface, QString* problem);
    void stop();
    bool isWatching() const { return m_address.has_value(); }

    // The way as it is now; std::nullopt when there is none.
    std::optional<Path> currentPath() const;

signals:
    void pathLost(const QString& description);
    // It came back after being lost, or became another one.
    void pathChanged(const QString& description);

private:
    bool open(QString* problem);
    void close();
    void readChanges();
    void evaluate();

    nl_cache_mngr* m_manager = nullptr;
    nl_cache* m_links = nullptr;
    nl_cache* m_addresses = nullptr;
    nl_cache* m_routes = nullptr;
    // For asking the kernel about one link, now.
    nl_sock* m_query = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_settle;

    std::optional<IPAddress> m_address;
    QString m_tunnelInterface;
    std::optional<Path> m_path;
};
