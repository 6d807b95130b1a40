#!/usr/bin/python3
"""Which of a headless Mutter's monitors are on, through its DisplayConfig.

Usage: mutter_monitors.py NAME...; the named monitors (Meta-0, Meta-1, …)
stay or come on, each at its current or else preferred mode, laid out left to
right in the order given, the first primary; the others go off, and their
wl_output with them, as if unplugged. Mutter must own
org.gnome.Mutter.DisplayConfig on the session bus.
"""
import sys

import dbus

SERVICE = "org.gnome.Mutter.DisplayConfig"
TEMPORARY = 1


def mode_of(monitor):
    modes = monitor[1]
    for wanted in ("is-current", "is-preferred"):
        for mode in modes:
            if mode[6].get(wanted, False):
                return mode
    return modes[0] if modes else None


def main(names):
    if not names:
        print("usage: mutter_monitors.py NAME...", file=sys.stderr)
        return 2
    bus = dbus.SessionBus()
    config = dbus.Interface(bus.get_object(SERVICE, "/org/gnome/Mutter/DisplayConfig"), SERVICE)
    serial, monitors, _, _ = config.GetCurrentState()
    by_name = {str(m[0][0]): m for m in monitors}
    logical = []
    x = 0
    for name in names:
        if name not in by_name:
            print("mutter_monitors: no monitor " + name, file=sys.stderr)
            return 1
        mode = mode_of(by_name[name])
        logical.append(dbus.Struct((dbus.Int32(x), dbus.Int32(0), dbus.Double(1.0), dbus.UInt32(0),
                                    dbus.Boolean(not logical),
                                    [dbus.Struct((name, mode[0], dbus.Dictionary({}, signature="sv")))]),
                                   signature="iiduba(ssa{sv})"))
        x += int(mode[1])
    config.ApplyMonitorsConfig(serial, dbus.UInt32(TEMPORARY),
                               dbus.Array(logical, signature="(iiduba(ssa{sv}))"),
                               dbus.Dictionary({}, signature="sv"))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except dbus.DBusException as error:
        print("mutter_monitors: " + error.get_dbus_message(), file=sys.stderr)
        sys.exit(1)
