/*
 * Watches for top-level windows being mapped on the X display and reports when the first window of
 * a given process appeared. The constructor connects, subscribes to structure events under the
 * chosen screen's root and interns the _NET_WM_PID atom; any connect failure leaves m_connection
 * null, so waitForWindowOf returns nothing at once. waitForWindowOf drains queued events and
 * checks each MapNotify's window through windowProcess, sleeping in poll() on the connection's
 * descriptor between batches until the deadline.
 */
#include "WindowMapWatcher.h"

#include <cstdlib>
#include <cstring>
#include <poll.h>

WindowMapWatcher::WindowMapWatcher()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // xcb_connect reports the default screen's index; skipping that many roots reaches it, and the
    // rem check stops short of running past the list.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    // Top-level windows are children of the root: their maps arrive as the root's substructure events.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screens.data->root, XCB_CW_EVENT_MASK, &mask);

    static const char pidAtomName[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(pidAtomName)), pidAtomName), nullptr);
    // When interning fails, m_pidAtom stays XCB_ATOM_NONE.
    if (atom) {
        m_pidAtom = atom->atom;
        std::free(atom);
    }
    // Requests are buffered; without the flush the event mask might not reach the server before a
    // window the caller starts is mapped.
    xcb_flush(connection);
    // Set only here, so a failed connect leaves isConnected() false.
    m_connection = connection;
}

WindowMapWatcher::~WindowMapWatcher()
{
    if (m_connection) {
        xcb_disconnect(m_connection);
    }
}

pid_t WindowMapWatcher::windowProcess(xcb_window_t window) const
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    if (!reply) {
        return 0;
    }
    pid_t pid = 0;
    // Only a single 32-bit item counts; a missing property or any other shape leaves 0, which no
    // waited-for pid matches.
    if (reply->format == 32 && xcb_get_property_value_length(reply) == 4) {
        pid = static_cast<pid_t>(*static_cast<const uint32_t*>(xcb_get_property_value(reply)));
    }
    std::free(reply);
    return pid;
}

std::optional<WindowMapWatcher::Clock::time_point> WindowMapWatcher::waitForWindowOf(
    pid_t pid, Clock::time_point deadline)
{
    if (!m_connection) {
        return std::nullopt;
    }
    while (true) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            // Stamped when read, before the property round trip, so that lookup's latency is not
            // counted.
            const Clock::time_point seen = Clock::now();
            // The high bit marks events sent with SendEvent; masking it counts those too.
            const bool mapped = (event->response_type & ~0x80) == XCB_MAP_NOTIFY;
            const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
            std::free(event);
            if (mapped && windowProcess(window) == pid) {
                return seen;
            }
        }
        if (xcb_connection_has_error(m_connection)) {
            return std::nullopt;
        }
        // Truncated to whole milliseconds: with 0.7 ms left this is 0 and the wait ends.
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (remaining.count() <= 0) {
            return std::nullopt;
        }
        // Wakes when the connection has data or the time runs out; the loop then drains again.
        pollfd descriptor { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
        ::poll(&descriptor, 1, static_cast<int>(remaining.count()));
    }
}
