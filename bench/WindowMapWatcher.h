#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <optional>
#include <sys/types.h>

// Sees top-level windows being mapped on the X display named by $DISPLAY and tells when the first one
// of a given process appeared, by the _NET_WM_PID that Qt sets on its windows. Reading the server's
// MapNotify events, instead of polling xwininfo, puts the moment within a poll() wake-up of the map.
class WindowMapWatcher {
public:
    using Clock = std::chrono::steady_clock;

    WindowMapWatcher();
    ~WindowMapWatcher();
    WindowMapWatcher(const WindowMapWatcher&) = delete;
    WindowMapWatcher& operator=(const WindowMapWatcher&) = delete;

    bool isConnected() const { return m_connection != nullptr; }
    // The moment a top-level window of `pid` was mapped, or nothing when none was by the deadline.
    std::optional<Clock::time_point> waitForWindowOf(pid_t pid, Clock::time_point deadline);

private:
    // The process that owns a window, or 0 when the window says nothing (or is gone).
    pid_t windowProcess(xcb_window_t window) const;

    xcb_connection_t* m_connection = nullptr;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
};
