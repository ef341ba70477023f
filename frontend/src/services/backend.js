// BackendApi: the one object through which the views call the back end. One method per command,
// in a fixed order, each passing exactly the command's argument keys; plus the framework's file
// dialogs and URL opener.
import { convertFileSrc, invoke, nativeDialog, openUrl } from "./bridge.js";
import { FileDialogs } from "./dialogs.js";
import { readFileBlob } from "./file-blob.js";

// "Or null" arguments: a missing or empty value is sent as null.
function orNull(value) {
  return value === undefined || value === null || value === "" ? null : value;
}

// Byte arguments (typed arrays, ArrayBuffers, Blobs) are handed to the bridge as they are: it sends
// them to the back end as bytes, never as JSON arrays of numbers.

const fileIo = {
  fetch: (url) => globalThis.fetch(url),
  toAssetUrl: (path) => convertFileSrc(path),
  readFileDirect: (path) => invoke("fs_read_direct", { filePath: path }),
};

const dialogs = new FileDialogs({ dialog: nativeDialog, getSystemInfo: () => invoke("sys_info") });

const BackendApi = Object.freeze({
  toAssetUrl: (path) => convertFileSrc(path),
  getSystemInfo: () => invoke("sys_info"),
  openAppDataFolder: () => invoke("sys_open_appdata"),
  showItemInFolder: (p) => invoke("sys_show_in_folder", { filePath: p }),
  trashItem: (p) => invoke("sys_trash_item", { filePath: p }),
  getSupportedExtensions: () => invoke("sys_supported_extensions"),
  registerDefaultApps: () => invoke("sys_register_defaults"),
  openDefaultAppsSettings: () => invoke("sys_open_defaults_settings"),
  getSystemMonitor: () => invoke("sys_monitor"),
  getTaskManager: (g) => invoke("sys_task_manager", { includeGpu: g }),
  killProcess: (pid) => invoke("sys_kill_process", { pid }),
  listSiblingMedia: (p) => invoke("fs_list_sibling_media", { filePath: p }),
  readTextFile: (p) => invoke("fs_read_text", { filePath: p }),
  searchSubtitles: (q, lang, video) =>
    invoke("media_search_subtitles", { query: q, lang, videoPath: orNull(video) }),
  downloadSubtitle: (url, video, lang) =>
    invoke("media_download_subtitle", { downloadUrl: url, videoPath: video, lang }),
  mediaStreamUrl: (p) => invoke("media_stream_url", { filePath: p }),
  mediaLiveUrl: (p, start, mode) => invoke("media_live_url", { filePath: p, startSec: start, mode }),
  mediaProbe: (p) => invoke("media_probe", { filePath: p }),
  mediaFfmpegStatus: () => invoke("media_ffmpeg_status"),
  mediaInstallFfmpeg: () => invoke("media_install_ffmpeg"),
  mediaTranscodeCompatible: (p, full = false) =>
    invoke("media_transcode_compatible", { filePath: p, forceFullVideo: full }),
  copyText: (t) => invoke("sys_copy_text", { text: t }),
  readClipboard: () => invoke("sys_read_clipboard"),
  takeStartupFile: () => invoke("sys_take_startup_file"),
  openExternal: (url) => openUrl(url),
  pickFile: (filters, multiple = false, name = undefined) => dialogs.pickFile(filters, multiple, name),
  pickFolder: (name = undefined) => dialogs.pickFolder(name),
  saveFilePath: (name = undefined, filters = undefined) => dialogs.saveFilePath(name, filters),
  calcSheetmaison: (cells) => invoke("engine_calc_sheet", { cells }),
  readDocxmaison: (p) => invoke("engine_read_docx", { filePath: p }),
  writeDocxmaison: (p, blocks) => invoke("engine_write_docx", { filePath: p, blocks }),
  readXlsxmaison: (p) => invoke("engine_read_xlsx", { filePath: p }),
  writeXlsxmaison: (p, sheets) => invoke("engine_write_xlsx", { filePath: p, sheets }),
  readPptxmaison: (p) => invoke("engine_read_pptx", { filePath: p }),
  writePptxmaison: (p, slides) => invoke("engine_write_pptx", { filePath: p, slides }),
  readFileDirect: (p) => invoke("fs_read_direct", { filePath: p }),
  readFileBlob: (p) => readFileBlob(p, fileIo),
  // The data is Base64 text, or the bytes themselves (a Blob or a typed array), which the bridge sends as bytes.
  writeBase64File: (p, b64) => invoke("fs_write_base64", { filePath: p, base64Data: b64 }),
  getRecents: () => invoke("fs_get_recents"),
  listSiblingImages: (p) => invoke("fs_list_siblings", { filePath: p }),
  encryptDiskFile: (input, output, pw) =>
    invoke("fs_encrypt_file", { inputPath: input, outputPath: output, password: pw }),
  decryptDiskFile: (input, output, pw) =>
    invoke("fs_decrypt_file", { inputPath: input, outputPath: output, password: pw }),
  hashDiskFile: (p) => invoke("fs_hash_file", { filePath: p }),
  scanDuplicates: (dir, rec) => invoke("fs_scan_duplicates", { folderPath: dir, recursive: rec }),
  listFolderRename: (dir, ext) => invoke("fs_list_rename", { folderPath: dir, extFilter: ext }),
  executeRename: (ops) => invoke("fs_execute_rename", { operations: ops }),
  exportBackup: (p) => invoke("fs_export_backup", { filePath: p }),
  importBackup: (p) => invoke("fs_import_backup", { filePath: p }),
  storeGet: (key, fallback) => invoke("store_get", { key, fallback }),
  storeSet: (key, value) => invoke("store_set", { key, value }),
  vaultList: () => invoke("vault_list"),
  vaultSave: (entry) => invoke("vault_save", { entry }),
  vaultDelete: (id) => invoke("vault_delete", { id }),
  vaultAuthenticate: (reason) => invoke("vault_authenticate", { reason }),
  vaultHasPin: () => invoke("vault_has_pin"),
  vaultSetPin: (pin) => invoke("vault_set_pin", { pin }),
  vaultVerifyPin: (pin) => invoke("vault_verify_pin", { pin }),
  mailProviders: () => invoke("mail_providers"),
  mailGetAccounts: () => invoke("mail_get_accounts"),
  mailSaveAccount: (acc) => invoke("mail_save_account", { acc }),
  mailDeleteAccount: (id) => invoke("mail_delete_account", { id }),
  mailTestAccount: (acc) => invoke("mail_test_account", { acc }),
  mailListFolders: (acc) => invoke("mail_list_folders", { accountId: acc }),
  mailFetchMessages: (acc, folder, limit) => invoke("mail_fetch_messages", { accountId: acc, folder, limit }),
  mailFetchBody: (acc, folder, uid) => invoke("mail_fetch_body", { accountId: acc, folder, uid }),
  mailCheckStatus: (acc, folder) => invoke("mail_check_status", { accountId: acc, folder }),
  mailOauthBrowserLogin: (provider, id, secret) =>
    invoke("mail_oauth_browser_login", { provider, clientId: id, clientSecret: secret }),
  mailSend: (acc, payload) => invoke("mail_send", { accountId: acc, payload }),
  mailDelete: (acc, folder, uid) => invoke("mail_delete", { accountId: acc, folder, uid }),
  mailMove: (acc, from, to, uid) =>
    invoke("mail_move_message", { accountId: acc, fromFolder: from, toFolder: to, uid }),
  mailCreateFolder: (acc, name) => invoke("mail_create_folder", { accountId: acc, folderName: name }),
  mailToggleFlag: (acc, folder, uid, flagged) =>
    invoke("mail_toggle_flag", { accountId: acc, folder, uid, flagged }),
  mailSetSeen: (acc, folder, uid, seen) => invoke("mail_set_seen", { accountId: acc, folder, uid, seen }),
  mailOpenEml: (p) => invoke("mail_open_eml", { filePath: p }),
  fontsListCatalog: () => invoke("fonts_list_catalog"),
  fontsLoadCached: () => invoke("fonts_load_cached"),
  fontsEnsure: (name) => invoke("fonts_ensure", { fontName: name }),
  cloudListDrives: () => invoke("cloud_list_drives"),
  cloudListDir: (dir) => invoke("cloud_list_dir", { dirPath: dir }),
  cloudOpenEmbedded: (id, title, url) => invoke("cloud_open_embedded", { id, title, url }),
  openAppWindow: (app, title, media, start, compact = false) =>
    invoke("win_open_app_window", {
      appId: app,
      title,
      mediaPath: orNull(media),
      startSec: orNull(start),
      compact,
    }),
  setWindowAlwaysOnTop: (on) => invoke("win_toggle_always_on_top", { onTop: on }),
  lanMediaStatus: () => invoke("lan_media_status"),
  lanMediaStart: (folders, port, name) => invoke("lan_media_start", { folders, port, name }),
  lanMediaStop: () => invoke("lan_media_stop"),
  analyzeDiskSpace: (dir) => invoke("fs_analyze_space", { folderPath: dir }),
  shredFileSecure: (p) => invoke("fs_shred_file", { filePath: p }),
  dropStatus: () => invoke("drop_status"),
  dropStart: (port = 8098) => invoke("drop_start", { port }),
  dropStop: () => invoke("drop_stop"),
  dropSetFiles: (paths) => invoke("drop_set_files", { paths }),
  dropSetNote: (note) => invoke("drop_set_note", { note }),
  dropOpenInbox: () => invoke("drop_open_inbox"),
  updaterCheck: () => invoke("updater_check"),
  updaterDownloadAndRun: (url) => invoke("updater_download_and_run", { downloadUrl: url }),
  videoExportStatus: () => invoke("video_export_status"),
  videoExportCancel: () => invoke("video_export_cancel"),
  videoSaveTempBlob: (bytes, ext) => invoke("video_save_temp_blob", { bytes, ext }),
  videoExportFfmpeg: (args) => invoke("video_export_ffmpeg", args),
  videoGenerateProxy: (p) => invoke("video_generate_proxy", { inputPath: p }),
  videoExtractPeaks: (p, bins = 96) => invoke("video_extract_peaks", { inputPath: p, bins }),
  videoDetectSpeech: (p) => invoke("video_detect_speech", { inputPath: p }),
  fetchOmbrelisModels: () => invoke("docs_fetch_ombrelis_models"),
  getCachedOmbrelisModels: () => invoke("docs_get_cached_ombrelis_models"),
  photoExplorerRoots: () => invoke("photo_explorer_roots"),
  photoListDir: (dir, recursive = false, max = undefined) =>
    invoke("photo_list_dir", { dirPath: dir, recursive, maxItems: orNull(max) }),
  photoGetThumbnails: (paths, size = 280) => invoke("photo_get_thumbnails", { paths, maxSize: size }),
  photoEncodeRgbaToFile: (job) =>
    invoke("photo_encode_rgba_to_file", {
      rgbaBytes: job.rgbaBytes,
      width: job.width,
      height: job.height,
      outputPath: job.outputPath,
      format: job.format,
      quality: job.quality ?? 92,
    }),
  photoBatchConvert: (jobs) => invoke("photo_batch_convert", { jobs }),
  photoOpenFolder: (dir) => invoke("photo_open_folder", { dirPath: dir }),
});

export { BackendApi };
