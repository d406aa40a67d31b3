#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <vector>

// A program a test or a benchmark starts: what it writes is collected, a wait for a text in it keeps
// the event loop running (a client in the test process goes on talking meanwhile), and a stop is a
// signal (SIGTERM: the programs clean up on it) and then SIGKILL. The process is stopped when the
// object goes away. Output and errors arrive on one channel unless the channel mode is changed
// before the start.
class ChildProcess : public QProcess {
public:
    explicit ChildProcess(QObject* parent = nullptr);
    ~ChildProcess() override;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program and waits until it runs; false if it could not be started.
    bool startProgram(const QString& program, const QStringList& arguments, int timeoutMs = 10000);
    // A descriptor of this process that the next started child keeps across exec. It may (and
    // should) be close-on-exec here: only that one child gets it, not every program started meanwhile.
    void keepOpenInChild(int descriptor) { m_keptOpen.push_back(descriptor); }

    // Everything read so far from standard output (the merged channel by default).
    QByteArray output();
    // Reads, without waiting, what the program has written so far: after the program said by other
    // means that it got somewhere, its lines up to there.
    void readWritten();
    // Reads and drops what has come, for long runs that only need the pipe kept from filling up.
    void discardOutput();
    // Waits until the output holds `text`; false when the process ended or the time ran out first.
    bool waitForOutput(const QByteArray& text, int timeoutMs = 15000);

    // Sends `signal` if it runs and waits for its end; SIGKILL when it did not end in time. The exit
    // code, or -1 after a signal, a crash or the SIGKILL.
    int stop(int signal = SIGTERM, int timeoutMs = 15000);
    // SIGKILL, then waits for the end: no chance to clean anything up.
    void killAndWait();
    // The exit code of a process that ended normally; -1 otherwise.
    int exitResult() const;

protected:
    // Runs in the child between fork and exec.
    void setupChildProcess() override;

private:
    std::vector<int> m_keptOpen;
    QByteArray m_output;
};
