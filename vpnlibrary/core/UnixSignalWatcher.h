#pragma once

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

// Turns Unix signals into a Qt signal on the event loop. The handler only writes the signal's
// number into a socket pair, which is all a handler may safely do. One watcher per process.
class UnixSignalWatcher : public QObject {
    Q_OBJECT

public:
    UnixSignalWatcher(std::initializer_list<int> watched, QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

signals:
    void signalReceived(int number);

private:
    static void handle(int number);
    void readSignals();

    static int s_writeDescriptor;
    int m_readDescriptor = -1;
    QSocketNotifier* m_notifier = nullptr;
};
