/* The smallest GTK + WebKitGTK program that hands bytes from a page to the program through a custom
 * scheme: the reference for the byte hand-over benchmark. The page builds SIZE bytes, then sends them
 * as the bodies of POST requests of PIECE bytes each, IN_FLIGHT of them on their way at once, to
 * ref://x/put, whose handler reads each body into one buffer; the same again from a Blob read a piece
 * at a time. Last, the bytes come back to the page as one response of the scheme, read as a Blob.
 * It prints one line per way: the page's time and the bytes the program received.
 * Usage: scheme-upload-reference SIZE PIECE IN_FLIGHT (built with -DREAD_STEP_MIB=n for reads of n MiB) */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

#define READ_STEP (READ_STEP_MIB << 20)

static guint8* received;
static gsize received_size;
static gsize capacity;

static void answer(WebKitURISchemeRequest* request, const char* text, const char* type)
{
    GInputStream* stream = g_memory_input_stream_new_from_data(g_strdup(text), (gssize)strlen(text), g_free);
    webkit_uri_scheme_request_finish(request, stream, (gint64)strlen(text), type);
    g_object_unref(stream);
}

static void on_request(WebKitURISchemeRequest* request, gpointer data)
{
    (void)data;
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (strcmp(path, "/put") == 0) {
        GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
        if (body) {
            for (;;) {
                if (received_size + READ_STEP > capacity) {
                    capacity = capacity ? capacity * 2 : 64 << 20;
                    received = g_realloc(received, capacity);
                }
                gsize got = 0;
                g_input_stream_read_all(body, received + received_size, READ_STEP, &got, NULL, NULL);
                received_size += got;
                if (got == 0)
                    break;
            }
            g_object_unref(body);
        }
        answer(request, "ok", "text/plain");
        return;
    }
    if (strcmp(path, "/get") == 0) {
        /* The bytes received last, served back from memory as a response of the scheme. */
        GBytes* bytes = g_bytes_new(received, received_size);
        GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
        webkit_uri_scheme_request_finish(request, stream, (gint64)received_size, "application/octet-stream");
        g_object_unref(stream);
        g_bytes_unref(bytes);
        return;
    }
    if (strcmp(path, "/done") == 0) {
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        const char* query = strchr(uri, '?');
        char* way = g_uri_unescape_string(query ? query + 1 : "", NULL);
        printf("%s, received %" G_GSIZE_FORMAT " bytes\n", way, received_size);
        g_free(way);
        fflush(stdout);
        answer(request, "ok", "text/plain");
        return;
    }
    if (strcmp(path, "/reset") == 0) {
        received_size = 0;
        answer(request, "ok", "text/plain");
        return;
    }
    if (strcmp(path, "/quit") == 0) {
        answer(request, "ok", "text/plain");
        gtk_main_quit();
        return;
    }
    char* page = g_strdup_printf(
        "<!doctype html><script>"
        "const size = %s, piece = %s, inFlight = %s;"
        "const bytes = new Uint8Array(size); for (let i = 0; i < size; i++) bytes[i] = i & 255;"
        "const put = (body) => fetch('ref://x/put', { method: 'POST', body }).then((r) => r.text());"
        "const done = (way, ms) => fetch('ref://x/done?' + way + ': ' + (ms / 1000).toFixed(2) + ' s').then((r) => r.text());"
        "const send = async (pieceAt) => { await fetch('ref://x/reset'); let next = 0;"
        "  const lane = async () => { while (next < size) { const at = next; next += piece; await put(await pieceAt(at)); } };"
        "  await Promise.all(Array.from({ length: inFlight }, lane)); };"
        "(async () => {"
        "  let t0 = performance.now();"
        "  await send((at) => bytes.subarray(at, at + piece));"
        "  await done('typed array', performance.now() - t0);"
        "  const blob = new Blob([bytes]);"
        "  t0 = performance.now();"
        "  await send(async (at) => new Uint8Array(await blob.slice(at, at + piece).arrayBuffer()));"
        "  await done('Blob', performance.now() - t0);"
        "  t0 = performance.now();"
        "  const back = await fetch('ref://x/get').then((r) => r.blob());"
        "  await done('response read as a Blob of ' + back.size + ' bytes', performance.now() - t0);"
        "  await fetch('ref://x/quit');"
        "})();</script>",
        g_getenv("REF_SIZE"), g_getenv("REF_PIECE"), g_getenv("REF_IN_FLIGHT"));
    answer(request, page, "text/html");
    g_free(page);
}

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    g_setenv("REF_SIZE", argv[1], TRUE);
    g_setenv("REF_PIECE", argv[2], TRUE);
    g_setenv("REF_IN_FLIGHT", argv[3], TRUE);
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "ref", on_request, NULL, NULL);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context), "ref");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* view = webkit_web_view_new();
    webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), TRUE);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "ref://x/");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
