// The shell's own texts in each interface language. French and English are complete; the other
// languages translate only some keys and take the rest from English (see merge.js). The views'
// texts are French whatever the language.

/**
 * @typedef {Object} ContextMenuStrings
 * @property {string} [playPause]
 * @property {string} [loop]
 * @property {string} [mute]
 * @property {string} [snapshot]
 * @property {string} [pip]
 * @property {string} [fullscreen]
 * @property {string} [cut]
 * @property {string} [copy]
 * @property {string} [paste]
 * @property {string} [selectAll]
 */

/**
 * One language's table. Every key is optional except in the French and English tables.
 * @typedef {Object} UiStrings
 * @property {string} [brandSub]     rail subtitle
 * @property {string} [localPill]
 * @property {string} [openFile]     top-bar open button
 * @property {string} [defaultApps]  top-bar defaults button
 * @property {string} [themeToggle]
 * @property {string} [grpMail]      the three rail group headers
 * @property {string} [grpOffice]
 * @property {string} [grpMedia]
 * @property {Record<string, string>} [nav]     rail label per app id
 * @property {Record<string, string>} [titles]  top-bar title per app id
 * @property {ContextMenuStrings} [ctx]
 * @property {string} [langLabel]    label of the settings' language select
 * @property {string} [langApplied]  toast after a change
 */

const fr = {
  brandSub: "Bureautique & Média",
  localPill: "🔒 100 % privé sur cet ordinateur",
  openFile: "📂 Ouvrir un fichier",
  defaultApps: "🪟 Lecteur par défaut",
  themeToggle: "🌓 Clair / Sombre",
  grpMail: "MESSAGERIE & AGENDA",
  grpOffice: "BUREAUTIQUE",
  grpMedia: "MULTIMÉDIA & OUTILS",
  nav: {
    home: "Accueil",
    mail: "Messagerie",
    calendar: "Calendrier",
    contacts: "Contacts",
    notes: "Notes & Tâches",
    docs: "Écrire",
    sheets: "Tableur",
    slides: "Diaporama",
    pdf: "PDF",
    photos: "Photos",
    media: "Vidéo",
    music: "Musique Hi-Fi",
    cloud: "Mes Clouds",
    tvserver: "Serveur TV",
    drop: "Velmarix Drop",
    toolbox: "Boîte à outils",
    settings: "Paramètres",
  },
  // The video editor has no title here: the top bar then shows its French title.
  titles: {
    home: "Accueil",
    mail: "Messagerie",
    calendar: "Calendrier",
    contacts: "Contacts",
    notes: "Notes & Tâches",
    docs: "Écrire — Documents",
    sheets: "Tableur",
    slides: "Diaporama",
    pdf: "Éditeur PDF",
    photos: "Studio Photo & Calques",
    media: "Lecteur Vidéo",
    music: "Musique Hi-Fi Puriste",
    cloud: "Mes Clouds (OneDrive, Google Drive…)",
    tvserver: "Serveur TV & Maison (DLNA / Web)",
    drop: "Velmarix Drop — Pont PC ↔ Téléphone",
    toolbox: "Boîte à outils",
    settings: "Paramètres",
  },
  ctx: {
    playPause: "⏯ Lecture / Pause",
    loop: "🔁 Lire en boucle",
    mute: "🔇 Couper / Rétablir le son",
    snapshot: "📸 Capturer cette image",
    pip: "🗗 Mini-lecteur flottant",
    fullscreen: "⛶ Plein écran",
    cut: "✂️ Couper",
    copy: "📋 Copier",
    paste: "📥 Coller",
    selectAll: "☑️ Tout sélectionner",
  },
  langLabel: "Langue du logiciel",
  langApplied: "Langue appliquée !",
};

// English has no rail label for Velmarix Drop and no title for it or the video editor.
const en = {
  brandSub: "Office & Media",
  localPill: "🔒 100% private on this PC",
  openFile: "📂 Open file",
  defaultApps: "🪟 Default apps",
  themeToggle: "🌓 Light / Dark",
  grpMail: "MAIL & SCHEDULE",
  grpOffice: "OFFICE SUITE",
  grpMedia: "MEDIA & TOOLS",
  nav: {
    home: "Home",
    mail: "Mail",
    calendar: "Calendar",
    contacts: "Contacts",
    notes: "Notes & Tasks",
    docs: "Write",
    sheets: "Sheets",
    slides: "Slides",
    pdf: "PDF",
    photos: "Photos",
    media: "Video",
    music: "Hi-Fi Music",
    cloud: "My Clouds",
    tvserver: "TV Server",
    toolbox: "Toolbox",
    settings: "Settings",
  },
  titles: {
    home: "Home",
    mail: "Mail",
    calendar: "Calendar",
    contacts: "Contacts",
    notes: "Notes & Tasks",
    docs: "Write — Documents",
    sheets: "Spreadsheet",
    slides: "Slideshow",
    pdf: "PDF Editor",
    photos: "Photo Studio & Layers",
    media: "Video Player",
    music: "Hi-Fi Audiophile Music",
    cloud: "My Clouds (OneDrive, Google Drive…)",
    tvserver: "Home TV Server (DLNA / Web)",
    toolbox: "Toolbox",
    settings: "Settings",
  },
  ctx: {
    playPause: "⏯ Play / Pause",
    loop: "🔁 Loop video",
    mute: "🔇 Mute / Unmute",
    snapshot: "📸 Save video frame",
    pip: "🗗 Picture in picture",
    fullscreen: "⛶ Fullscreen",
    cut: "✂️ Cut",
    copy: "📋 Copy",
    paste: "📥 Paste",
    selectAll: "☑️ Select all",
  },
  langLabel: "Application language",
  langApplied: "Language updated!",
};

// The rail labels that the partial tables translate (the other apps keep the English label).
// Order: home, mail, calendar, contacts, notes, docs, sheets, slides, pdf, photos, media, toolbox,
// settings.
const NAV_APPS = [
  "home", "mail", "calendar", "contacts", "notes", "docs", "sheets", "slides", "pdf", "photos", "media",
  "toolbox", "settings",
];

/** @param {string[]} labels in NAV_APPS order */
function nav(labels) {
  if (labels.length !== NAV_APPS.length) throw new Error("a partial rail table needs 13 labels");
  return Object.fromEntries(NAV_APPS.map((app, i) => [app, labels[i]]));
}

// Context-menu labels in the order playPause, loop, mute, snapshot, pip, fullscreen, cut, copy,
// paste, selectAll; each keeps the icon of the French and English labels.
const CTX_KEYS = ["playPause", "loop", "mute", "snapshot", "pip", "fullscreen", "cut", "copy", "paste", "selectAll"];
const CTX_ICONS = ["⏯", "🔁", "🔇", "📸", "🗗", "⛶", "✂️", "📋", "📥", "☑️"];

/** @param {string[]} labels in CTX_KEYS order, without their icons */
function ctx(labels) {
  if (labels.length !== CTX_KEYS.length) throw new Error("a context-menu table needs 10 labels");
  return Object.fromEntries(CTX_KEYS.map((key, i) => [key, `${CTX_ICONS[i]} ${labels[i]}`]));
}

const es = {
  brandSub: "Ofimática y multimedia",
  localPill: "🔒 100 % privado en este equipo",
  openFile: "📂 Abrir archivo",
  defaultApps: "🪟 Aplicaciones predeterminadas",
  themeToggle: "🌓 Claro / Oscuro",
  grpMail: "CORREO Y AGENDA",
  grpOffice: "OFIMÁTICA",
  grpMedia: "MULTIMEDIA Y HERRAMIENTAS",
  nav: nav([
    "Inicio", "Correo", "Calendario", "Contactos", "Notas y tareas", "Escribir", "Hoja de cálculo",
    "Presentaciones", "PDF", "Fotos", "Vídeo", "Herramientas", "Ajustes",
  ]),
  ctx: ctx([
    "Reproducir / Pausa", "Reproducir en bucle", "Silenciar / Activar sonido", "Guardar fotograma",
    "Imagen en imagen", "Pantalla completa", "Cortar", "Copiar", "Pegar", "Seleccionar todo",
  ]),
  langLabel: "Idioma de la aplicación",
  langApplied: "¡Idioma aplicado!",
};

const de = {
  brandSub: "Büro & Medien",
  localPill: "🔒 100 % privat auf diesem PC",
  openFile: "📂 Datei öffnen",
  defaultApps: "🪟 Standard-Apps",
  themeToggle: "🌓 Hell / Dunkel",
  grpMail: "E-MAIL & TERMINE",
  grpOffice: "BÜRO",
  grpMedia: "MEDIEN & WERKZEUGE",
  nav: nav([
    "Start", "E-Mail", "Kalender", "Kontakte", "Notizen & Aufgaben", "Schreiben", "Tabellen",
    "Präsentationen", "PDF", "Fotos", "Video", "Werkzeuge", "Einstellungen",
  ]),
  ctx: ctx([
    "Wiedergabe / Pause", "Endlos abspielen", "Ton aus / ein", "Standbild speichern", "Bild-in-Bild",
    "Vollbild", "Ausschneiden", "Kopieren", "Einfügen", "Alles auswählen",
  ]),
  langLabel: "Sprache der Anwendung",
  langApplied: "Sprache übernommen!",
};

const it = {
  brandSub: "Ufficio e multimedia",
  localPill: "🔒 100% privato su questo computer",
  openFile: "📂 Apri file",
  defaultApps: "🪟 App predefinite",
  themeToggle: "🌓 Chiaro / Scuro",
  grpMail: "POSTA E AGENDA",
  grpOffice: "UFFICIO",
  grpMedia: "MULTIMEDIA E STRUMENTI",
  nav: nav([
    "Home", "Posta", "Calendario", "Contatti", "Note e attività", "Scrivi", "Fogli di calcolo",
    "Presentazioni", "PDF", "Foto", "Video", "Strumenti", "Impostazioni",
  ]),
  ctx: ctx([
    "Riproduci / Pausa", "Riproduci in loop", "Disattiva / Riattiva audio", "Salva fotogramma",
    "Picture-in-picture", "Schermo intero", "Taglia", "Copia", "Incolla", "Seleziona tutto",
  ]),
  langLabel: "Lingua dell’applicazione",
  langApplied: "Lingua applicata!",
};

// European Portuguese, as the flag of the language list says.
const pt = {
  brandSub: "Escritório e multimédia",
  localPill: "🔒 100% privado neste computador",
  openFile: "📂 Abrir ficheiro",
  defaultApps: "🪟 Aplicações predefinidas",
  themeToggle: "🌓 Claro / Escuro",
  grpMail: "CORREIO E AGENDA",
  grpOffice: "ESCRITÓRIO",
  grpMedia: "MULTIMÉDIA E FERRAMENTAS",
  nav: nav([
    "Início", "Correio", "Calendário", "Contactos", "Notas e tarefas", "Escrever", "Folha de cálculo",
    "Apresentações", "PDF", "Fotografias", "Vídeo", "Ferramentas", "Definições",
  ]),
  ctx: ctx([
    "Reproduzir / Pausa", "Reproduzir em ciclo", "Silenciar / Repor som", "Guardar fotograma",
    "Imagem na imagem", "Ecrã inteiro", "Cortar", "Copiar", "Colar", "Selecionar tudo",
  ]),
  langLabel: "Idioma da aplicação",
  langApplied: "Idioma aplicado!",
};

const ar = {
  brandSub: "المكتب والوسائط",
  localPill: "🔒 خصوصية تامة 100% على هذا الحاسوب",
  openFile: "📂 فتح ملف",
  defaultApps: "🪟 التطبيقات الافتراضية",
  themeToggle: "🌓 فاتح / داكن",
  grpMail: "البريد والمواعيد",
  grpOffice: "المكتب",
  grpMedia: "الوسائط والأدوات",
  nav: nav([
    "الرئيسية", "البريد", "التقويم", "جهات الاتصال", "الملاحظات والمهام", "الكتابة", "جداول البيانات",
    "العروض التقديمية", "PDF", "الصور", "الفيديو", "صندوق الأدوات", "الإعدادات",
  ]),
  ctx: ctx([
    "تشغيل / إيقاف مؤقت", "تشغيل متكرر", "كتم / إعادة الصوت", "حفظ لقطة من الفيديو", "صورة داخل صورة",
    "ملء الشاشة", "قص", "نسخ", "لصق", "تحديد الكل",
  ]),
  langLabel: "لغة التطبيق",
  langApplied: "تم تطبيق اللغة!",
};

const ja = {
  brandSub: "オフィス＆メディア",
  localPill: "🔒 このPC上で100%プライベート",
  openFile: "📂 ファイルを開く",
  defaultApps: "🪟 既定のアプリ",
  themeToggle: "🌓 ライト / ダーク",
  grpMail: "メール＆予定",
  grpOffice: "オフィス",
  grpMedia: "メディア＆ツール",
  nav: nav([
    "ホーム", "メール", "カレンダー", "連絡先", "メモ＆タスク", "文書作成", "表計算", "スライド", "PDF", "写真",
    "動画", "ツールボックス", "設定",
  ]),
  ctx: ctx([
    "再生 / 一時停止", "ループ再生", "ミュート / ミュート解除", "フレームを保存", "ピクチャー・イン・ピクチャー",
    "全画面表示", "切り取り", "コピー", "貼り付け", "すべて選択",
  ]),
  langLabel: "表示言語",
  langApplied: "言語を変更しました！",
};

const ru = {
  brandSub: "Офис и медиа",
  localPill: "🔒 100% конфиденциально на этом ПК",
  openFile: "📂 Открыть файл",
  defaultApps: "🪟 Приложения по умолчанию",
  themeToggle: "🌓 Светлая / Тёмная",
  grpMail: "ПОЧТА И РАСПИСАНИЕ",
  grpOffice: "ОФИС",
  grpMedia: "МЕДИА И ИНСТРУМЕНТЫ",
  nav: nav([
    "Главная", "Почта", "Календарь", "Контакты", "Заметки и задачи", "Документы", "Таблицы", "Презентации",
    "PDF", "Фото", "Видео", "Инструменты", "Настройки",
  ]),
  langLabel: "Язык приложения",
  langApplied: "Язык применён!",
};

const uk = {
  brandSub: "Офіс і медіа",
  localPill: "🔒 100% приватно на цьому ПК",
  openFile: "📂 Відкрити файл",
  defaultApps: "🪟 Програми за замовчуванням",
  themeToggle: "🌓 Світла / Темна",
  grpMail: "ПОШТА Й РОЗКЛАД",
  grpOffice: "ОФІС",
  grpMedia: "МЕДІА Й ІНСТРУМЕНТИ",
  nav: nav([
    "Головна", "Пошта", "Календар", "Контакти", "Нотатки й завдання", "Документи", "Таблиці", "Презентації",
    "PDF", "Фото", "Відео", "Інструменти", "Налаштування",
  ]),
  langLabel: "Мова програми",
  langApplied: "Мову застосовано!",
};

const pl = {
  brandSub: "Biuro i multimedia",
  localPill: "🔒 100% prywatnie na tym komputerze",
  openFile: "📂 Otwórz plik",
  defaultApps: "🪟 Aplikacje domyślne",
  themeToggle: "🌓 Jasny / Ciemny",
  grpMail: "POCZTA I TERMINARZ",
  grpOffice: "BIURO",
  grpMedia: "MULTIMEDIA I NARZĘDZIA",
  nav: nav([
    "Start", "Poczta", "Kalendarz", "Kontakty", "Notatki i zadania", "Pisanie", "Arkusze", "Prezentacje", "PDF",
    "Zdjęcia", "Wideo", "Narzędzia", "Ustawienia",
  ]),
  langLabel: "Język aplikacji",
  langApplied: "Język został zmieniony!",
};

const tr = {
  brandSub: "Ofis ve Medya",
  localPill: "🔒 Bu bilgisayarda %100 gizli",
  openFile: "📂 Dosya aç",
  defaultApps: "🪟 Varsayılan uygulamalar",
  themeToggle: "🌓 Açık / Koyu",
  grpMail: "POSTA VE AJANDA",
  grpOffice: "OFİS",
  grpMedia: "MEDYA VE ARAÇLAR",
  nav: nav([
    "Ana sayfa", "Posta", "Takvim", "Kişiler", "Notlar ve Görevler", "Yaz", "Tablolar", "Sunular", "PDF",
    "Fotoğraflar", "Video", "Araç kutusu", "Ayarlar",
  ]),
  langLabel: "Uygulama dili",
  langApplied: "Dil uygulandı!",
};

const nl = {
  brandSub: "Kantoor & Media",
  localPill: "🔒 100% privé op deze pc",
  openFile: "📂 Bestand openen",
  defaultApps: "🪟 Standaard-apps",
  themeToggle: "🌓 Licht / Donker",
  grpMail: "E-MAIL & AGENDA",
  grpOffice: "KANTOOR",
  grpMedia: "MEDIA & HULPMIDDELEN",
  nav: nav([
    "Start", "E-mail", "Agenda", "Contacten", "Notities & Taken", "Schrijven", "Rekenbladen", "Presentaties",
    "PDF", "Foto’s", "Video", "Gereedschapskist", "Instellingen",
  ]),
  langLabel: "Taal van de applicatie",
  langApplied: "Taal toegepast!",
};

const zh = {
  brandSub: "办公与媒体",
  localPill: "🔒 在此电脑上 100% 私密",
  openFile: "📂 打开文件",
  defaultApps: "🪟 默认应用",
  themeToggle: "🌓 浅色 / 深色",
  grpMail: "邮件与日程",
  grpOffice: "办公套件",
  grpMedia: "媒体与工具",
  nav: nav(["主页", "邮件", "日历", "联系人", "笔记与任务", "写作", "表格", "演示文稿", "PDF", "照片", "视频", "工具箱", "设置"]),
  langLabel: "软件语言",
  langApplied: "语言已更改！",
};

const ko = {
  brandSub: "오피스 & 미디어",
  localPill: "🔒 이 PC에서 100% 비공개",
  openFile: "📂 파일 열기",
  defaultApps: "🪟 기본 앱",
  themeToggle: "🌓 라이트 / 다크",
  grpMail: "메일 & 일정",
  grpOffice: "오피스",
  grpMedia: "미디어 & 도구",
  nav: nav([
    "홈", "메일", "캘린더", "연락처", "메모 & 할 일", "문서 작성", "스프레드시트", "프레젠테이션", "PDF", "사진",
    "동영상", "도구 상자", "설정",
  ]),
  langLabel: "앱 언어",
  langApplied: "언어가 적용되었습니다!",
};

const hi = {
  brandSub: "ऑफ़िस और मीडिया",
  localPill: "🔒 इस पीसी पर 100% निजी",
  openFile: "📂 फ़ाइल खोलें",
  defaultApps: "🪟 डिफ़ॉल्ट ऐप्स",
  themeToggle: "🌓 लाइट / डार्क",
  grpMail: "मेल और कार्यक्रम",
  grpOffice: "ऑफ़िस",
  grpMedia: "मीडिया और टूल",
  nav: nav([
    "होम", "मेल", "कैलेंडर", "संपर्क", "नोट्स और कार्य", "लेखन", "स्प्रेडशीट", "स्लाइड", "PDF", "फ़ोटो", "वीडियो",
    "टूलबॉक्स", "सेटिंग्स",
  ]),
  langLabel: "ऐप की भाषा",
  langApplied: "भाषा लागू की गई!",
};

const sv = {
  brandSub: "Kontor & Media",
  openFile: "📂 Öppna fil",
  themeToggle: "🌓 Ljust / Mörkt",
  nav: nav([
    "Hem", "E-post", "Kalender", "Kontakter", "Anteckningar & Uppgifter", "Skriv", "Kalkyl", "Presentationer",
    "PDF", "Foton", "Video", "Verktygslåda", "Inställningar",
  ]),
};

// Norwegian Bokmål.
const no = {
  brandSub: "Kontor og medier",
  openFile: "📂 Åpne fil",
  themeToggle: "🌓 Lyst / Mørkt",
  nav: nav([
    "Hjem", "E-post", "Kalender", "Kontakter", "Notater og oppgaver", "Skriv", "Regneark", "Presentasjoner",
    "PDF", "Bilder", "Video", "Verktøykasse", "Innstillinger",
  ]),
};

const da = {
  brandSub: "Kontor og medier",
  openFile: "📂 Åbn fil",
  themeToggle: "🌓 Lyst / Mørkt",
  nav: nav([
    "Hjem", "E-mail", "Kalender", "Kontakter", "Noter og opgaver", "Skriv", "Regneark", "Præsentationer", "PDF",
    "Fotos", "Video", "Værktøjskasse", "Indstillinger",
  ]),
};

const fi = {
  brandSub: "Toimisto ja media",
  openFile: "📂 Avaa tiedosto",
  themeToggle: "🌓 Vaalea / Tumma",
  nav: nav([
    "Koti", "Sähköposti", "Kalenteri", "Yhteystiedot", "Muistiinpanot ja tehtävät", "Kirjoita", "Taulukot",
    "Esitykset", "PDF", "Kuvat", "Video", "Työkalut", "Asetukset",
  ]),
};

const cs = {
  brandSub: "Kancelář a média",
  openFile: "📂 Otevřít soubor",
  themeToggle: "🌓 Světlý / Tmavý",
  nav: nav([
    "Domů", "E-mail", "Kalendář", "Kontakty", "Poznámky a úkoly", "Psaní", "Tabulky", "Prezentace", "PDF",
    "Fotky", "Video", "Nástroje", "Nastavení",
  ]),
};

const ro = {
  brandSub: "Birou și media",
  openFile: "📂 Deschide un fișier",
  themeToggle: "🌓 Luminos / Întunecat",
  nav: nav([
    "Acasă", "E-mail", "Calendar", "Contacte", "Note și sarcini", "Scriere", "Foi de calcul", "Prezentări", "PDF",
    "Fotografii", "Video", "Instrumente", "Setări",
  ]),
};

const hu = {
  brandSub: "Iroda és média",
  openFile: "📂 Fájl megnyitása",
  themeToggle: "🌓 Világos / Sötét",
  nav: nav([
    "Kezdőlap", "E-mail", "Naptár", "Névjegyek", "Jegyzetek és feladatok", "Írás", "Táblázatok", "Bemutatók",
    "PDF", "Fotók", "Videó", "Eszköztár", "Beállítások",
  ]),
};

const ht = {
  brandSub: "Biwo ak Medya",
  localPill: "🔒 100% prive sou òdinatè sa a",
  openFile: "📂 Louvri yon fichye",
  themeToggle: "🌓 Klè / Fonse",
  nav: nav([
    "Akèy", "Imèl", "Kalandriye", "Kontak", "Nòt ak Travay", "Ekri", "Tablo", "Prezantasyon", "PDF", "Foto",
    "Videyo", "Bwat zouti", "Paramèt",
  ]),
};

const ln = {
  brandSub: "Mosala ya biro mpe media",
  openFile: "📂 Fungola fisyé",
  nav: nav([
    "Ebandeli", "Mikanda", "Manáka", "Bato", "Makomi mpe misala", "Kokoma", "Tablo", "Bolakisi", "PDF",
    "Bafoto", "Video", "Bisaleli", "Mibongiseli",
  ]),
};

const sw = {
  brandSub: "Ofisi na Midia",
  openFile: "📂 Fungua faili",
  nav: nav([
    "Nyumbani", "Barua pepe", "Kalenda", "Anwani", "Madokezo na Kazi", "Andika", "Lahajedwali", "Mawasilisho",
    "PDF", "Picha", "Video", "Kisanduku cha zana", "Mipangilio",
  ]),
};

const wo = {
  brandSub: "Biro ak Medya",
  openFile: "📂 Ubbi ab fiise",
  nav: nav([
    "Dalal", "Bataaxal", "Arminaat", "Nit ñi", "Nòt ak liggéey", "Bind", "Tablo", "Wone", "PDF", "Nataal",
    "Widewo", "Jumtukaay", "Paramet",
  ]),
};

const sg = {
  brandSub: "Kua ti biröo na media",
  openFile: "📂 Zî mbênî fisïe",
};

const bm = {
  brandSub: "Biro ni Media",
  openFile: "📂 Fisiye dayɛlɛ",
};

const yo = {
  brandSub: "Ọ́fíìsì àti Mídíà",
  openFile: "📂 Ṣí fáìlì",
};

const ha = {
  brandSub: "Ofis da Kafofin Watsa Labarai",
  openFile: "📂 Buɗe fayil",
};

/** @type {Readonly<Record<string, UiStrings>>} */
const UI_STRINGS = deepFreeze({
  fr, en, es, de, it, pt, ar, ja, sv, no, da, fi, ru, uk, pl, cs, ro, hu, tr, nl, zh, ko, hi, ln, sg, sw, wo,
  bm, yo, ha, ht,
});

function deepFreeze(value) {
  if (value && typeof value === "object") {
    for (const inner of Object.values(value)) deepFreeze(inner);
    Object.freeze(value);
  }
  return value;
}

export { UI_STRINGS };
