#!/usr/bin/python3
"""A desktop's tray over D-Bus, reduced to what a test needs: it owns org.kde.StatusNotifierWatcher
on the session bus, says that a host (a panel showing the items) is there, and prints every item
that registers as "registered SERVICE" followed by the item's Status and Title as the item reports
them. Prints "watching" once it owns the name.
"""

import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
INTERFACE = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""

items = []


def describe(connection, bus_name, path):
    """Reads the item back the way a panel would, once its registration has been answered."""
    values = []
    for name in ("Status", "Title"):
        try:
            reply = connection.call_sync(bus_name, path, "org.freedesktop.DBus.Properties", "Get",
                                         GLib.Variant("(ss)", (ITEM, name)), GLib.VariantType("(v)"),
                                         Gio.DBusCallFlags.NONE, 5000, None)
            values.append("%s=%s" % (name, reply.unpack()[0]))
        except GLib.Error as error:
            values.append("%s?%s" % (name, error.message))
    print("registered %s %s" % (bus_name, " ".join(values)), flush=True)
    return False


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "RegisterStatusNotifierItem":
        service = parameters.unpack()[0]
        # An item names either its bus name or its object path (then the bus name is the sender's).
        bus_name, item_path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
        items.append(bus_name)
        invocation.return_value(None)
        connection.emit_signal(None, "/StatusNotifierWatcher", WATCHER, "StatusNotifierItemRegistered",
                               GLib.Variant("(s)", (bus_name,)))
        GLib.idle_add(describe, connection, bus_name, item_path)
    else:
        invocation.return_value(None)


def on_get(connection, sender, path, interface, name):
    if name == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", items)
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    return GLib.Variant("i", 0)


def main():
    loop = GLib.MainLoop()
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)

    def on_bus(connection, name):
        connection.register_object("/StatusNotifierWatcher", node.interfaces[0], on_call, on_get, None)

    Gio.bus_own_name(Gio.BusType.SESSION, WATCHER, Gio.BusNameOwnerFlags.NONE, on_bus,
                     lambda connection, name: print("watching", flush=True),
                     lambda connection, name: loop.quit())
    loop.run()
    return 1


if __name__ == "__main__":
    sys.exit(main())
