/*
 * Command handlers for the file tools: duplicate scan, disk usage, bulk rename, sibling listings,
 * byte writes, folder opening, trash and cloud drives. Each handler reads its named arguments from
 * the invocation and calls one tool. Tools that return a Result are answered through reply, so
 * their errors reach the caller. Tools that return a plain value are wrapped straight in
 * OrderedJson. bind_file_tools_commands registers all twelve handlers under their command names.
 */
#include "file_tools_commands.h"

#include "bulk_rename.h"
#include "cloud_drives.h"
#include "disk_usage.h"
#include "duplicate_scan.h"
#include "file_write.h"
#include "folder_open.h"
#include "siblings.h"
#include "trash.h"

namespace vone::tools {

namespace {

using core::CommandResult;
using core::Invocation;
using core::OrderedJson;
using core::reply;

CommandResult fs_write_base64(Invocation& args)
{
    auto const path = args.text("filePath");
    auto const data = args.base64_bytes("base64Data");
    // A bad base64 argument ends the call with its decoding error before the file is touched; on
    // success the answer is JSON null.
    if (!data)
        return data.error();
    // Views the decoded bytes as characters, without copying them, for write_bytes_file.
    auto const bytes = std::string_view(reinterpret_cast<char const*>(data->data()), data->size());
    if (auto written = write_bytes_file(path, bytes); !written)
        return std::move(written).error();
    return OrderedJson(nullptr);
}

CommandResult fs_list_siblings(Invocation& args) { return OrderedJson(list_sibling_images(args.text("filePath"))); }

CommandResult fs_list_sibling_media(Invocation& args)
{
    return OrderedJson(list_sibling_media(args.text("filePath")));
}

CommandResult fs_scan_duplicates(Invocation& args)
{
    auto const folder = args.text("folderPath");
    // scan_duplicates never fails, so its report is wrapped directly; a missing or unreadable
    // folder gives a report without groups.
    return OrderedJson(scan_duplicates(folder, args.boolean("recursive")));
}

CommandResult fs_list_rename(Invocation& args)
{
    auto const folder = args.text("folderPath");
    auto const filter = args.text("extFilter");
    return reply(list_rename(folder, filter));
}

CommandResult fs_execute_rename(Invocation& args)
{
    // Every element is decoded before any file is touched: one bad element rejects the whole call.
    std::vector<RenameOp> operations;
    for (auto const& element : args.member("operations")) {
        auto op = decode_rename_op(element);
        if (!op)
            return args.reject("operations", op.error());
        operations.push_back(std::move(op).value());
    }
    return OrderedJson(execute_rename_ops(operations));
}

// Asynchronous: the table runs it on the blocking pool.
CommandResult fs_analyze_space(Invocation& args)
{
    return reply(analyze_disk_usage(args.text("folderPath")));
}

CommandResult sys_show_in_folder(Invocation& args) { return OrderedJson(show_in_folder(args.text("filePath"))); }

// Takes no arguments; the answer is whatever open_app_data_folder returns, wrapped as JSON.
CommandResult sys_open_appdata(Invocation&) { return OrderedJson(open_app_data_folder()); }

CommandResult sys_trash_item(Invocation& args)
{
    return reply(move_to_trash(args.text("filePath")));
}

CommandResult cloud_list_drives(Invocation&) { return OrderedJson(list_cloud_drives()); }

CommandResult cloud_list_dir(Invocation& args)
{
    return reply(list_cloud_dir(args.text("dirPath")));
}

} // namespace

void bind_file_tools_commands(core::CommandBindings& bindings)
{
    bindings.bind("fs_scan_duplicates", fs_scan_duplicates);
    bindings.bind("cloud_list_dir", cloud_list_dir);
    bindings.bind("cloud_list_drives", cloud_list_drives);
    bindings.bind("fs_analyze_space", fs_analyze_space);
    bindings.bind("fs_execute_rename", fs_execute_rename);
    bindings.bind("fs_list_rename", fs_list_rename);
    bindings.bind("fs_list_sibling_media", fs_list_sibling_media);
    bindings.bind("fs_list_siblings", fs_list_siblings);
    bindings.bind("fs_write_base64", fs_write_base64);
    bindings.bind("sys_open_appdata", sys_open_appdata);
    bindings.bind("sys_show_in_folder", sys_show_in_folder);
    bindings.bind("sys_trash_item", sys_trash_item);
}

} // namespace vone::tools
