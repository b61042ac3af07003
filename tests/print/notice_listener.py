#!/usr/bin/python3
"""A private session bus with a notification service that writes down what it
is asked to show. notice_listener.py FOLDER starts a bus on FOLDER/bus, serves
org.freedesktop.Notifications there, makes FOLDER/ready once it does, and adds
a line "application<TAB>summary<TAB>body" to FOLDER/notices for every
notification. SIGTERM ends it and its bus."""
import os
import signal
import subprocess
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

folder = sys.argv[1]
address = "unix:path=" + os.path.join(folder, "bus")
bus_daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address,
                               "--print-address"], stdout=subprocess.PIPE)
try:
    if not bus_daemon.stdout.readline():  # the address, once the bus listens
        sys.exit("the bus did not start")
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    interface = "org.freedesktop.Notifications"

    class Notifications(dbus.service.Object):
        @dbus.service.method(interface, in_signature="susssasa{sv}i", out_signature="u")
        def Notify(self, application, replaces, icon, summary, body, actions, hints, timeout):
            with open(os.path.join(folder, "notices"), "a") as notices:
                notices.write(f"{application}\t{summary}\t{body}\n")
            return 1

        @dbus.service.method(interface, out_signature="as")
        def GetCapabilities(self):
            return ["body"]

        @dbus.service.method(interface, out_signature="ssss")
        def GetServerInformation(self):
            return ("notice listener", "Quillon tests", "1", "1.2")

    name = dbus.service.BusName(interface, bus)
    service = Notifications(name, "/org/freedesktop/Notifications")
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    open(os.path.join(folder, "ready"), "w").close()
    loop.run()
finally:
    bus_daemon.terminate()
    bus_daemon.wait()
