#!/usr/bin/python3
"""A small GTK window from which files can be dragged, as a file manager does. Used by the drop test:
it offers the paths given on its command line as text/uri-list and prints "ready x y" once shown,
with the screen position of its centre."""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import GLib, Gdk, Gtk  # noqa: E402

uris = [GLib.filename_to_uri(path, None) for path in sys.argv[1:]]
window = Gtk.Window(title="drag source")
window.set_default_size(200, 200)
window.move(1600, 100)
box = Gtk.EventBox()
box.add(Gtk.Label(label="fichiers"))
window.add(box)
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new("text/uri-list", 0, 0)],
                    Gdk.DragAction.COPY)
box.connect("drag-data-get", lambda widget, context, data, info, time: data.set_uris(uris))


def announce(*_):
    x, y = window.get_position()
    width, height = window.get_size()
    print(f"ready {x + width // 2} {y + height // 2}", flush=True)
    return False


window.connect("map-event", lambda *_: GLib.timeout_add(200, announce))
window.connect("destroy", Gtk.main_quit)
GLib.timeout_add_seconds(60, Gtk.main_quit)  # never outlives a stuck test
window.show_all()
Gtk.main()
