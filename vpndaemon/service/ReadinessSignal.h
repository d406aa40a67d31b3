#pragma once

#include <optional>

// Tells whoever started the daemon that it serves clients: systemd through sd_notify ("READY=1",
// for the unit's Type=notify) and, when the daemon was given one, a descriptor of a script or test,
// which gets the line "READY=1\n" and is then closed. A daemon whose start fails closes the
// descriptor without writing, so that a waiter sees end-of-file at once instead of a timeout.
class ReadinessSignal {
public:
    // Takes `descriptor` over (it is closed by ready() or by the destructor).
    explicit ReadinessSignal(std::optional<int> descriptor);
    ~ReadinessSignal();
    ReadinessSignal(const ReadinessSignal&) = delete;
    ReadinessSignal& operator=(const ReadinessSignal&) = delete;

    void ready();

    // Whether `descriptor` is open; then marks it close-on-exec, so that openvpn and its scripts
    // never hold the waiter's end open. False for a closed descriptor or one of the standard three,
    // which the log still writes to.
    static bool adopt(int descriptor);

private:
    void close();

    std::optional<int> m_descriptor;
};
