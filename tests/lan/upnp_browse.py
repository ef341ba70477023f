"""A UPnP control point for the tests: finds the media server named on the command line through SSDP
on one interface, browses its ContentDirectory (whole, by pages, the root's and one item's metadata)
and parses each DIDL-Lite result with the GUPnP-AV parser. Prints one JSON object; exits 1 when the
server was not found in time. Usage: upnp_browse.py INTERFACE FRIENDLY_NAME TIMEOUT_SEC [OBJECT_ID]."""
import json
import sys
import time
import warnings

import gi

gi.require_version("GUPnP", "1.6")
gi.require_version("GUPnPAV", "1.0")
from gi.repository import GLib, GObject, GUPnP, GUPnPAV  # noqa: E402

MEDIA_SERVER = "urn:schemas-upnp-org:device:MediaServer:1"
CONTENT_DIRECTORY = "urn:schemas-upnp-org:service:ContentDirectory:1"


def parse_didl(text):
    objects = []
    parser = GUPnPAV.DIDLLiteParser()

    def on_object(_parser, didl_object):
        entry = {"id": didl_object.get_id(), "parent": didl_object.get_parent_id(),
                 "title": didl_object.get_title(), "class": didl_object.get_upnp_class(),
                 "container": isinstance(didl_object, GUPnPAV.DIDLLiteContainer)}
        if entry["container"]:
            entry["childCount"] = didl_object.get_child_count()
        else:
            resources = didl_object.get_resources()
            entry["uri"] = resources[0].get_uri() if resources else None
            entry["size"] = resources[0].get_size64() if resources else None
        objects.append(entry)

    parser.connect("object-available", on_object)
    parser.parse_didl(text)
    return objects


def browse(service, object_id, flag, start, count):
    action = GUPnP.ServiceProxyAction.new_from_list(
        "Browse", ["ObjectID", "BrowseFlag", "Filter", "StartingIndex", "RequestedCount", "SortCriteria"],
        [object_id, flag, "*", start, count, ""])
    service.call_action(action, None)
    _, (result, returned, total) = action.get_result_list(
        ["Result", "NumberReturned", "TotalMatches"], [GObject.TYPE_STRING, GObject.TYPE_UINT, GObject.TYPE_UINT])
    return {"returned": returned, "total": total, "objects": parse_didl(result)}


def main():
    interface, wanted_name, timeout = sys.argv[1], sys.argv[2], float(sys.argv[3])
    # With a fourth argument, only that object's children are browsed, whole, and the time it took is
    # given (the benchmarks use it).
    timed_object = sys.argv[4] if len(sys.argv) > 4 else None
    # The context's own HTTP server takes a port the system picked a moment before; when someone else
    # took it meanwhile, another try gets another one.
    context = None
    for attempt in range(5):
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", DeprecationWarning)
                context = GUPnP.Context.new(interface, 0)
            break
        except GLib.Error:
            if attempt == 4:
                raise
    control_point = GUPnP.ControlPoint.new(context, MEDIA_SERVER)
    loop = GLib.MainLoop()
    found = {}

    def on_device(_cp, proxy):
        if proxy.get_friendly_name() != wanted_name or found:
            return
        found["udn"] = proxy.get_udn()
        found["location"] = proxy.get_location()
        service = proxy.get_service(CONTENT_DIRECTORY)
        try:
            if timed_object is not None:
                started = time.monotonic()
                found["whole"] = browse(service, timed_object, "BrowseDirectChildren", 0, 0)
                found["seconds"] = time.monotonic() - started
                loop.quit()
                return
            found["whole"] = browse(service, "0", "BrowseDirectChildren", 0, 0)
            found["page"] = browse(service, "0", "BrowseDirectChildren", 1, 2)
            found["root"] = browse(service, "0", "BrowseMetadata", 0, 0)
            first = next((o["id"] for o in found["whole"]["objects"] if not o["container"]), None)
            if first is not None:
                found["item"] = browse(service, first, "BrowseMetadata", 0, 0)
        except GLib.Error as error:
            found["error"] = error.message
        loop.quit()

    control_point.connect("device-proxy-available", on_device)
    control_point.set_active(True)
    GLib.timeout_add(int(timeout * 1000), loop.quit)
    loop.run()
    print(json.dumps(found))
    return 0 if found else 1


if __name__ == "__main__":
    sys.exit(main())
