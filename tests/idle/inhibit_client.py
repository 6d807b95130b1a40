#!/usr/bin/python3
# A video player of the tests' own on a bare X11 session: asks
# org.freedesktop.ScreenSaver to hold the screen saver off, holds it HOLD
# seconds, then gives the cookie back and stays on the bus STAY more seconds,
# or (STAY negative) leaves the bus without giving it back.
#
#   inhibit_client.py HOLD STAY
import sys
import time

import dbus

hold, stay = float(sys.argv[1]), float(sys.argv[2])
bus = dbus.SessionBus()
saver = dbus.Interface(bus.get_object("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"),
                       "org.freedesktop.ScreenSaver")
cookie = saver.Inhibit("hl-test-player", "playing a video")
print(int(cookie), flush=True)
time.sleep(hold)
if stay >= 0:
    saver.UnInhibit(cookie)
    time.sleep(stay)
