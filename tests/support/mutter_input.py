#!/usr/bin/python3
"""Input on a headless Mutter through its remote-desktop interface.

Usage: mutter_input.py STEP...; each STEP is one of
  key CODE       press and release the evdev key CODE (57 is space)
  button CODE    press and release the pointer button CODE (272 is the left)
  motion DX DY   move the pointer by DX, DY
  sleep MS       wait MS milliseconds
Mutter's remote-desktop session makes a virtual keyboard and pointer on its
seat while it runs: clients see the seat gain them when the session starts
and lose them when it stops, as when a device is plugged in and out. Mutter
must be the owner of org.gnome.Mutter.RemoteDesktop on the session bus.
"""
import sys
import time

import dbus

SERVICE = "org.gnome.Mutter.RemoteDesktop"


def main(steps):
    bus = dbus.SessionBus()
    desktop = dbus.Interface(bus.get_object(SERVICE, "/org/gnome/Mutter/RemoteDesktop"), SERVICE)
    session = dbus.Interface(bus.get_object(SERVICE, desktop.CreateSession()), SERVICE + ".Session")
    session.Start()
    try:
        i = 0
        while i < len(steps):
            step = steps[i]
            if step == "key":
                code = dbus.UInt32(int(steps[i + 1]))
                session.NotifyKeyboardKeycode(code, True)
                session.NotifyKeyboardKeycode(code, False)
                i += 2
            elif step == "button":
                code = dbus.Int32(int(steps[i + 1]))
                session.NotifyPointerButton(code, True)
                session.NotifyPointerButton(code, False)
                i += 2
            elif step == "motion":
                session.NotifyPointerMotionRelative(float(steps[i + 1]), float(steps[i + 2]))
                i += 3
            elif step == "sleep":
                time.sleep(int(steps[i + 1]) / 1000.0)
                i += 2
            else:
                print("mutter_input: unknown step " + step, file=sys.stderr)
                return 2
    except (IndexError, ValueError):
        print("mutter_input: incomplete step " + step, file=sys.stderr)
        return 2
    finally:
        session.Stop()
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except dbus.DBusException as error:
        print("mutter_input: " + error.get_dbus_message(), file=sys.stderr)
        sys.exit(1)
