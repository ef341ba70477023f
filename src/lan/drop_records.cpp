/*
 * Turns the transfer server's records into JSON objects that keep their keys in insertion order.
 * The camelCase keys sharedFiles and sharedNote are the names the phone page's script reads from
 * /api/state, and each shared file's id, name and size feed its list.
 */
#include "drop_records.h"

namespace vone::lan {

void to_json(core::OrderedJson& j, SharedFile const& file)
{
    j = { { "id", file.id }, { "name", file.name }, { "path", file.path }, { "size", file.size } };
}

void to_json(core::OrderedJson& j, ReceivedFile const& file)
{
    j = { { "name", file.name }, { "path", file.path }, { "size", file.size }, { "receivedAt", file.received_at } };
}

void to_json(core::OrderedJson& j, QuickDropStatus const& status)
{
    // Starting from an empty object and assigning each key in turn fixes the order in which the
    // keys appear.
    j = core::OrderedJson::object();
    j["running"] = status.running;
    j["port"] = status.port;
    j["localIp"] = status.local_ip;
    j["pin"] = status.pin;
    j["pairUrl"] = status.pair_url;
    j["inboxDir"] = status.inbox_dir;
    j["sharedFiles"] = status.shared_files;
    j["receivedFiles"] = status.received_files;
    j["sharedNote"] = status.shared_note;
}

} // namespace vone::lan
