#!/usr/bin/env python3
"""Session-bus parts of the idle watcher's tests, each one process that keeps its connection
(an inhibitor lives as long as the connection that took it).
Commands come one a line on standard input; each answers "done" (or its result) on stdout.

  idle_bus.py own NAME                 owns NAME on the session bus until stdin ends
  idle_bus.py screensaver-inhibit APP  holds an org.freedesktop.ScreenSaver inhibitor until
                                       stdin ends ("release" calls UnInhibit)
  idle_bus.py screensaver-client       another client of org.freedesktop.ScreenSaver:
                                       "try-uninhibit COOKIE" calls UnInhibit and says
                                       "uninhibit accepted" or "uninhibit refused: ERROR";
                                       "inhibit-many N" calls Inhibit N times and says
                                       "inhibit-many: K taken" and the first refusal
  idle_bus.py session-manager          a stand-in for GNOME's session manager (gnome-session
                                       cannot run headless): IsInhibited(u) answers what the
                                       commands "inhibit" and "release" set; "release" also
                                       sends InhibitorRemoved, as gnome-session does
  idle_bus.py idle-monitor             a stand-in for Mutter's org.gnome.Mutter.IdleMonitor (GNOME
                                       Shell restarted on Xorg: the name goes and comes back):
                                       says "idle-watch ID" or "active-watch ID" for each watch
                                       added; "idle" and "active" fire the last of each
  idle_bus.py kwin-shot FILE           KWin's whole workspace (org.kde.KWin.ScreenShot2; KWin
                                       started with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1) into
                                       FILE as raw BGRA rows; prints "W H" and exits
"""
import os
import sys
import threading

from gi.repository import Gio, GLib

STANDIN_XML = """
<node>
  <interface name="org.gnome.SessionManager">
    <method name="IsInhibited">
      <arg type="u" name="flags" direction="in"/>
      <arg type="b" name="is_inhibited" direction="out"/>
    </method>
    <signal name="InhibitorAdded"><arg type="o" name="id"/></signal>
    <signal name="InhibitorRemoved"><arg type="o" name="id"/></signal>
  </interface>
</node>
"""

MONITOR_XML = """
<node>
  <interface name="org.gnome.Mutter.IdleMonitor">
    <method name="AddIdleWatch">
      <arg type="t" name="interval" direction="in"/>
      <arg type="u" name="id" direction="out"/>
    </method>
    <method name="AddUserActiveWatch"><arg type="u" name="id" direction="out"/></method>
    <method name="RemoveWatch"><arg type="u" name="id" direction="in"/></method>
    <signal name="WatchFired"><arg type="u" name="id"/></signal>
  </interface>
</node>
"""


def answer(text="done"):
    print(text, flush=True)


def own(bus, loop, name):
    def acquired(*_):
        answer("owned")

    def lost(*_):
        answer("lost")
        loop.quit()

    Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, acquired, lost)


def call(bus, dest, path, iface, method, args=None, reply=None):
    return bus.call_sync(dest, path, iface, method, args, reply, Gio.DBusCallFlags.NONE, 10000,
                         None)


def kwin_shot(bus, path):
    read_end, write_end = os.pipe()
    fds = Gio.UnixFDList.new()
    index = fds.append(write_end)
    os.close(write_end)
    result, _ = bus.call_with_unix_fd_list_sync(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
        "CaptureWorkspace", GLib.Variant("(a{sv}h)", ({}, index)), GLib.VariantType("(a{sv})"),
        Gio.DBusCallFlags.NONE, 10000, fds, None)
    fds = None  # closes the last write end: the data ends with KWin's
    info = result.unpack()[0]
    data = b""
    with os.fdopen(read_end, "rb") as pipe:
        data = pipe.read()
    width, height, stride = info["width"], info["height"], info["stride"]
    # QImage's 32-bit formats are BGRA in memory on this machine.
    if info["format"] not in (4, 5, 6) or len(data) < stride * height:
        sys.exit("unexpected screenshot: %r, %d bytes" % (info, len(data)))
    with open(path, "wb") as out:
        for row in range(height):
            out.write(data[row * stride:row * stride + width * 4])
    print(width, height, flush=True)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    loop = GLib.MainLoop()
    role = sys.argv[1]
    if role == "kwin-shot":
        kwin_shot(bus, sys.argv[2])
        return
    handlers = {}
    if role == "own":
        own(bus, loop, sys.argv[2])
    elif role == "screensaver-inhibit":
        path, iface = "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"
        cookie = call(bus, iface, path, iface, "Inhibit",
                      GLib.Variant("(ss)", (sys.argv[2], "a video plays")),
                      GLib.VariantType("(u)")).unpack()[0]
        answer("inhibited %d" % cookie)
        handlers["release"] = lambda _: call(bus, iface, path, iface, "UnInhibit",
                                             GLib.Variant("(u)", (cookie,)))
    elif role == "screensaver-client":
        path, iface = "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"

        def try_uninhibit(words):
            try:
                call(bus, iface, path, iface, "UnInhibit", GLib.Variant("(u)", (int(words[1]),)))
                answer("uninhibit accepted")
            except GLib.Error as error:
                answer("uninhibit refused: %s" % error.message)

        def inhibit_many(words):
            taken, refusal = 0, ""
            for _ in range(int(words[1])):
                try:
                    call(bus, iface, path, iface, "Inhibit",
                         GLib.Variant("(ss)", ("many", "a loop")), GLib.VariantType("(u)"))
                    taken += 1
                except GLib.Error as error:
                    refusal = error.message
                    break
            answer("inhibit-many: %d taken%s" % (taken, ", then: " + refusal if refusal else ""))

        handlers["try-uninhibit"] = try_uninhibit
        handlers["inhibit-many"] = inhibit_many
        answer("ready")
    elif role == "session-manager":
        state = {"inhibited": False}
        info = Gio.DBusNodeInfo.new_for_xml(STANDIN_XML).interfaces[0]
        path = "/org/gnome/SessionManager"

        def on_call(conn, sender, obj, iface, method, params, invocation):
            invocation.return_value(GLib.Variant("(b)", (state["inhibited"] and
                                                        (params.unpack()[0] & 8) != 0,)))

        bus.register_object(path, info, on_call, None, None)

        def set_inhibited(value):
            state["inhibited"] = value
            signal = "InhibitorAdded" if value else "InhibitorRemoved"
            bus.emit_signal(None, path, "org.gnome.SessionManager", signal,
                            GLib.Variant("(o)", ("/org/gnome/SessionManager/Inhibitor1",)))

        handlers["inhibit"] = lambda _: set_inhibited(True)
        handlers["release"] = lambda _: set_inhibited(False)
        own(bus, loop, "org.gnome.SessionManager")
    elif role == "idle-monitor":
        info = Gio.DBusNodeInfo.new_for_xml(MONITOR_XML).interfaces[0]
        path, iface = "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor"
        watches = {"next": 1}

        def on_call(conn, sender, obj, interface, method, params, invocation):
            if method == "RemoveWatch":
                invocation.return_value(None)
                return
            watch = watches["next"]
            watches["next"] += 1
            kind = "idle" if method == "AddIdleWatch" else "active"
            watches[kind] = (sender, watch)
            answer("%s-watch %d" % (kind, watch))
            invocation.return_value(GLib.Variant("(u)", (watch,)))

        def fire(kind):
            sender, watch = watches[kind]
            bus.emit_signal(sender, path, iface, "WatchFired", GLib.Variant("(u)", (watch,)))

        bus.register_object(path, info, on_call, None, None)
        handlers["idle"] = lambda _: fire("idle")
        handlers["active"] = lambda _: fire("active")
        own(bus, loop, iface)
    else:
        sys.exit("unknown role " + role)

    def read_commands():
        for line in sys.stdin:
            words = line.split()
            if words:
                GLib.idle_add(run, words)
        GLib.idle_add(loop.quit)

    def run(words):
        try:
            handlers[words[0]](words)
            answer()
        except Exception as error:  # the test reads the failure from the output
            answer("error %s" % error)
        return False

    threading.Thread(target=read_commands, daemon=True).start()
    loop.run()


if __name__ == "__main__":
    main()
