import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { BackendApi } from "./backend.js";

// Every call goes through the bridge; the fake records it and answers with the command's name.
const calls = [];
globalThis.__VONE_IPC__ = {
  invoke: (cmd, args) => {
    calls.push([cmd, args]);
    return cmd === "fail_me" ? Promise.reject("nope") : Promise.resolve(cmd);
  },
};

async function callOf(method, args) {
  calls.length = 0;
  await BackendApi[method](...args);
  assert.equal(calls.length, 1, method);
  return calls[0];
}

// The back end's own table of commands (src/core/command_table.h): names and argument keys, with
// the optional ones marked. The page must send exactly what the back end decodes.
function backendTable() {
  const source = readFileSync(new URL("../../../src/core/command_table.h", import.meta.url), "utf8");
  const table = new Map();
  for (const line of source.split("\n")) {
    const match = /^\s*command\("([a-z0-9_]+)",\s*\w+,\s*"[^"]*"(.*)$/.exec(line);
    if (!match) continue;
    const args = [...match[2].matchAll(/(optional\()?\w+\("([A-Za-z0-9]+)"/g)].map((m) => ({
      key: m[2],
      optional: Boolean(m[1]),
    }));
    table.set(match[1], args);
  }
  return table;
}

const bytes = new Uint8Array([1, 2, 255]);
const exportJob = {
  inputPath: "/i", outputPath: "/o.mp4", format: "mp4", width: 1920, height: 1080, fps: 30, crf: 23, durationSec: 12.5,
  cleanupInput: true,
};
const job = { rgbaBytes: bytes, width: 1, height: 1, outputPath: "/o.png", format: "png" };

// method, arguments, command, the exact payload sent
const CASES = [
  ["getSystemInfo", [], "sys_info", {}],
  ["openAppDataFolder", [], "sys_open_appdata", {}],
  ["showItemInFolder", ["/f"], "sys_show_in_folder", { filePath: "/f" }],
  ["trashItem", ["/f"], "sys_trash_item", { filePath: "/f" }],
  ["getSupportedExtensions", [], "sys_supported_extensions", {}],
  ["registerDefaultApps", [], "sys_register_defaults", {}],
  ["openDefaultAppsSettings", [], "sys_open_defaults_settings", {}],
  ["getSystemMonitor", [], "sys_monitor", {}],
  ["getTaskManager", [true], "sys_task_manager", { includeGpu: true }],
  ["killProcess", [42], "sys_kill_process", { pid: 42 }],
  ["listSiblingMedia", ["/f"], "fs_list_sibling_media", { filePath: "/f" }],
  ["readTextFile", ["/f"], "fs_read_text", { filePath: "/f" }],
  ["searchSubtitles", ["film", "fr", ""], "media_search_subtitles", { query: "film", lang: "fr", videoPath: null }],
  ["searchSubtitles", ["film", "fr", "/v.mkv"], "media_search_subtitles", { query: "film", lang: "fr", videoPath: "/v.mkv" }],
  ["downloadSubtitle", ["https://s/1", "/v.mkv", "fr"], "media_download_subtitle", { downloadUrl: "https://s/1", videoPath: "/v.mkv", lang: "fr" }],
  ["mediaStreamUrl", ["/v"], "media_stream_url", { filePath: "/v" }],
  ["mediaLiveUrl", ["/v", 12.5, "hls"], "media_live_url", { filePath: "/v", startSec: 12.5, mode: "hls" }],
  ["mediaProbe", ["/v"], "media_probe", { filePath: "/v" }],
  ["mediaFfmpegStatus", [], "media_ffmpeg_status", {}],
  ["mediaInstallFfmpeg", [], "media_install_ffmpeg", {}],
  ["mediaTranscodeCompatible", ["/v"], "media_transcode_compatible", { filePath: "/v", forceFullVideo: false }],
  ["copyText", ["t"], "sys_copy_text", { text: "t" }],
  ["readClipboard", [], "sys_read_clipboard", {}],
  ["takeStartupFile", [], "sys_take_startup_file", {}],
  ["calcSheetmaison", [{ A1: "1" }], "engine_calc_sheet", { cells: { A1: "1" } }],
  ["readDocxmaison", ["/d"], "engine_read_docx", { filePath: "/d" }],
  ["writeDocxmaison", ["/d", []], "engine_write_docx", { filePath: "/d", blocks: [] }],
  ["readXlsxmaison", ["/x"], "engine_read_xlsx", { filePath: "/x" }],
  ["writeXlsxmaison", ["/x", []], "engine_write_xlsx", { filePath: "/x", sheets: [] }],
  ["readPptxmaison", ["/p"], "engine_read_pptx", { filePath: "/p" }],
  ["writePptxmaison", ["/p", []], "engine_write_pptx", { filePath: "/p", slides: [] }],
  ["readFileDirect", ["/f"], "fs_read_direct", { filePath: "/f" }],
  ["writeBase64File", ["/f", "AA=="], "fs_write_base64", { filePath: "/f", base64Data: "AA==" }],
  ["getRecents", [], "fs_get_recents", {}],
  ["listSiblingImages", ["/f"], "fs_list_siblings", { filePath: "/f" }],
  ["encryptDiskFile", ["/i", "/o", "pw"], "fs_encrypt_file", { inputPath: "/i", outputPath: "/o", password: "pw" }],
  ["decryptDiskFile", ["/i", "/o", "pw"], "fs_decrypt_file", { inputPath: "/i", outputPath: "/o", password: "pw" }],
  ["hashDiskFile", ["/f"], "fs_hash_file", { filePath: "/f" }],
  ["scanDuplicates", ["/d", true], "fs_scan_duplicates", { folderPath: "/d", recursive: true }],
  ["listFolderRename", ["/d", "jpg"], "fs_list_rename", { folderPath: "/d", extFilter: "jpg" }],
  ["executeRename", [[]], "fs_execute_rename", { operations: [] }],
  ["exportBackup", ["/b"], "fs_export_backup", { filePath: "/b" }],
  ["importBackup", ["/b"], "fs_import_backup", { filePath: "/b" }],
  ["storeGet", ["notes", []], "store_get", { key: "notes", fallback: [] }],
  ["storeSet", ["notes", [1]], "store_set", { key: "notes", value: [1] }],
  ["vaultList", [], "vault_list", {}],
  ["vaultSave", [{ id: "v" }], "vault_save", { entry: { id: "v" } }],
  ["vaultDelete", ["v"], "vault_delete", { id: "v" }],
  ["vaultAuthenticate", ["r"], "vault_authenticate", { reason: "r" }],
  ["vaultHasPin", [], "vault_has_pin", {}],
  ["vaultSetPin", ["1234"], "vault_set_pin", { pin: "1234" }],
  ["vaultVerifyPin", ["1234"], "vault_verify_pin", { pin: "1234" }],
  ["mailProviders", [], "mail_providers", {}],
  ["mailGetAccounts", [], "mail_get_accounts", {}],
  ["mailSaveAccount", [{ email: "a" }], "mail_save_account", { acc: { email: "a" } }],
  ["mailDeleteAccount", ["acc_1"], "mail_delete_account", { id: "acc_1" }],
  ["mailTestAccount", [{ email: "a" }], "mail_test_account", { acc: { email: "a" } }],
  ["mailListFolders", ["acc_1"], "mail_list_folders", { accountId: "acc_1" }],
  ["mailFetchMessages", ["acc_1", "INBOX", 40], "mail_fetch_messages", { accountId: "acc_1", folder: "INBOX", limit: 40 }],
  ["mailFetchBody", ["acc_1", "INBOX", 7], "mail_fetch_body", { accountId: "acc_1", folder: "INBOX", uid: 7 }],
  ["mailCheckStatus", ["acc_1", "INBOX"], "mail_check_status", { accountId: "acc_1", folder: "INBOX" }],
  ["mailOauthBrowserLogin", ["gmail", "id", "s"], "mail_oauth_browser_login", { provider: "gmail", clientId: "id", clientSecret: "s" }],
  ["mailSend", ["acc_1", { to: "x" }], "mail_send", { accountId: "acc_1", payload: { to: "x" } }],
  ["mailDelete", ["acc_1", "INBOX", 7], "mail_delete", { accountId: "acc_1", folder: "INBOX", uid: 7 }],
  ["mailMove", ["acc_1", "INBOX", "Archive", 7], "mail_move_message", { accountId: "acc_1", fromFolder: "INBOX", toFolder: "Archive", uid: 7 }],
  ["mailCreateFolder", ["acc_1", "Projets"], "mail_create_folder", { accountId: "acc_1", folderName: "Projets" }],
  ["mailToggleFlag", ["acc_1", "INBOX", 7, true], "mail_toggle_flag", { accountId: "acc_1", folder: "INBOX", uid: 7, flagged: true }],
  ["mailSetSeen", ["acc_1", "INBOX", 7, false], "mail_set_seen", { accountId: "acc_1", folder: "INBOX", uid: 7, seen: false }],
  ["mailOpenEml", ["/m.eml"], "mail_open_eml", { filePath: "/m.eml" }],
  ["fontsListCatalog", [], "fonts_list_catalog", {}],
  ["fontsLoadCached", [], "fonts_load_cached", {}],
  ["fontsEnsure", ["Lato"], "fonts_ensure", { fontName: "Lato" }],
  ["cloudListDrives", [], "cloud_list_drives", {}],
  ["cloudListDir", ["/c"], "cloud_list_dir", { dirPath: "/c" }],
  ["cloudOpenEmbedded", ["c1", "Drive", "https://d"], "cloud_open_embedded", { id: "c1", title: "Drive", url: "https://d" }],
  ["openAppWindow", ["music", "Musique"], "win_open_app_window", { appId: "music", title: "Musique", mediaPath: null, startSec: null, compact: false }],
  ["openAppWindow", ["media", "Vidéo", "/v.mp4", 0, true], "win_open_app_window", { appId: "media", title: "Vidéo", mediaPath: "/v.mp4", startSec: 0, compact: true }],
  ["setWindowAlwaysOnTop", [true], "win_toggle_always_on_top", { onTop: true }],
  ["lanMediaStatus", [], "lan_media_status", {}],
  ["lanMediaStart", [["/m"], 0, "Salon"], "lan_media_start", { folders: ["/m"], port: 0, name: "Salon" }],
  ["lanMediaStop", [], "lan_media_stop", {}],
  ["analyzeDiskSpace", ["/d"], "fs_analyze_space", { folderPath: "/d" }],
  ["shredFileSecure", ["/f"], "fs_shred_file", { filePath: "/f" }],
  ["dropStatus", [], "drop_status", {}],
  ["dropStart", [], "drop_start", { port: 8098 }],
  ["dropStop", [], "drop_stop", {}],
  ["dropSetFiles", [["/a"]], "drop_set_files", { paths: ["/a"] }],
  ["dropSetNote", ["n"], "drop_set_note", { note: "n" }],
  ["dropOpenInbox", [], "drop_open_inbox", {}],
  ["updaterCheck", [], "updater_check", {}],
  ["updaterDownloadAndRun", ["https://u/x.deb"], "updater_download_and_run", { downloadUrl: "https://u/x.deb" }],
  ["videoExportStatus", [], "video_export_status", {}],
  ["videoExportCancel", [], "video_export_cancel", {}],
  ["videoSaveTempBlob", [bytes, "webm"], "video_save_temp_blob", { bytes, ext: "webm" }],
  ["videoExportFfmpeg", [exportJob], "video_export_ffmpeg", exportJob],
  ["videoGenerateProxy", ["/v"], "video_generate_proxy", { inputPath: "/v" }],
  ["videoExtractPeaks", ["/v"], "video_extract_peaks", { inputPath: "/v", bins: 96 }],
  ["videoDetectSpeech", ["/v"], "video_detect_speech", { inputPath: "/v" }],
  ["fetchOmbrelisModels", [], "docs_fetch_ombrelis_models", {}],
  ["getCachedOmbrelisModels", [], "docs_get_cached_ombrelis_models", {}],
  ["photoExplorerRoots", [], "photo_explorer_roots", {}],
  ["photoListDir", ["/p"], "photo_list_dir", { dirPath: "/p", recursive: false, maxItems: null }],
  ["photoListDir", ["/p", true, 500], "photo_list_dir", { dirPath: "/p", recursive: true, maxItems: 500 }],
  ["photoGetThumbnails", [["/a.jpg"]], "photo_get_thumbnails", { paths: ["/a.jpg"], maxSize: 280 }],
  ["photoEncodeRgbaToFile", [job], "photo_encode_rgba_to_file", { rgbaBytes: bytes, width: 1, height: 1, outputPath: "/o.png", format: "png", quality: 92 }],
  ["photoEncodeRgbaToFile", [{ ...job, quality: 75 }], "photo_encode_rgba_to_file", { rgbaBytes: bytes, width: 1, height: 1, outputPath: "/o.png", format: "png", quality: 75 }],
  ["photoBatchConvert", [[]], "photo_batch_convert", { jobs: [] }],
  ["photoOpenFolder", ["/p"], "photo_open_folder", { dirPath: "/p" }],
];

test("BackendApi: each method sends its command with exactly the expected arguments", async () => {
  for (const [method, args, command, payload] of CASES) {
    const [cmd, sent] = await callOf(method, args);
    assert.equal(cmd, command, method);
    assert.deepEqual(sent, payload, `${method}(${JSON.stringify(args)})`);
  }
});

test("BackendApi and the back end agree: every command is reachable, every key is declared, no required key is missing", async () => {
  const table = backendTable();
  assert.equal(table.size, 104);
  const reached = new Set();
  for (const [method, args] of CASES) {
    const [cmd, sent] = await callOf(method, args);
    const declared = table.get(cmd);
    assert.ok(declared, `${method} calls ${cmd}, which the back end does not have`);
    reached.add(cmd);
    const keys = Object.keys(sent ?? {});
    for (const key of keys) {
      assert.ok(declared.some((arg) => arg.key === key), `${cmd}: the back end does not read "${key}"`);
    }
    for (const arg of declared) {
      if (!arg.optional) assert.ok(keys.includes(arg.key), `${cmd}: required "${arg.key}" is not sent`);
    }
  }
  assert.deepEqual([...table.keys()].filter((cmd) => !reached.has(cmd)), []);
});

test("invoke: a rejection reaches the caller as the back end's text", async () => {
  globalThis.__VONE_IPC__ = { invoke: () => Promise.reject("Command sys_info not found") };
  await assert.rejects(BackendApi.getSystemInfo(), (reason) => reason === "Command sys_info not found");
  globalThis.__VONE_IPC__ = {
    invoke: () => {
      throw new Error("bridge broke");
    },
  };
  await assert.rejects(BackendApi.getSystemInfo(), (reason) => reason === "bridge broke");
  delete globalThis.__VONE_IPC__;
  await assert.rejects(BackendApi.getSystemInfo(), (reason) => typeof reason === "string");
});
