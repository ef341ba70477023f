// Owners for the GLib, GTK and WebKit objects of the desktop layer (see core/c_handle.h).
#pragma once

#include "core/c_handle.h"

#include <glib-object.h>
#include <glib.h>

namespace vone::desktop {

using GCharPtr = CHandle<gchar, g_free>;
using GErrorPtr = CHandle<GError, g_error_free>;
using GUriPtr = CHandle<GUri, g_uri_unref>;
using GBytesPtr = CHandle<GBytes, g_bytes_unref>;

inline void object_unref(gpointer object) { g_object_unref(object); }
inline gpointer object_ref(gpointer object) { return g_object_ref(object); }

// A GObject reference: adopt() for "(transfer full)" results, ref() for "(transfer none)" ones.
template <typename T>
using GObj = RefPtr<T, [](T* p) { g_object_ref(p); }, [](T* p) { g_object_unref(p); }>;

} // namespace vone::desktop
