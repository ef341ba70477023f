// Türkiye, North Africa, the OHADA countries, Haiti, Japan, South Korea, India, Singapore, the
// United Arab Emirates, then the remaining documents for Belgium, Switzerland, Italy, Portugal and Canada.
import { invoiceHtml, letterHtml, resumeHtml } from "../intl-builders.js";

const f = (id, label, placeholder) => ({ id, label, placeholder });
const TR = { country: "TR", countryLabel: "🇹🇷 Turquie (Türkiye)", language: "TR" };
const MA = { country: "MA", countryLabel: "🇲🇦 Maroc", language: "FR-MA" };
const OHADA = { country: "OHADA", countryLabel: "🌍 Afrique OHADA (CIV, SN, CM…)", language: "FR" };
const JP = { country: "JP", countryLabel: "🇯🇵 Japon (日本)", language: "JA" };
const BE = { country: "BE", countryLabel: "🇧🇪 Belgique", language: "FR-BE" };
const CH = { country: "CH", countryLabel: "🇨🇭 Suisse", language: "FR-CH" };

const WORLD = [
  {
    ...TR, id: "tr-cayma", category: "legal", categoryLabel: "Tüketici hakları (TR)", badge: "6502 s. Kanun",
    title: "Mesafeli Satışta Cayma Hakkı Bildirimi",
    shortDesc: "İnternetten alınan bir üründen 14 gün içinde gerekçe göstermeden cayma bildirimi.",
    legalRef: "6502 sayılı Tüketicinin Korunması Hakkında Kanun, madde 48, ve Mesafeli Sözleşmeler Yönetmeliği",
    deliveryAdvice: "Bildirimi süre dolmadan e-posta veya iadeli taahhütlü mektupla gönderin.",
    fields: [f("fullName", "Ad soyad", "Ayşe Yılmaz"), f("seller", "Satıcı", "HızlıAl E-Ticaret A.Ş."), f("orderRef", "Sipariş no", "HA-781245")],
    html: letterHtml({ locale: "tr-TR", from: "<strong>{{fullName}}</strong><br>Adres", to: "{{seller}}",
      subject: "Konu: cayma hakkının kullanılması — sipariş {{orderRef}}",
      paragraphs: [
        "Sayın Yetkili,",
        "{{orderRef}} numaralı siparişe ilişkin mesafeli satış sözleşmesinden, 6502 sayılı Kanun ve Mesafeli Sözleşmeler Yönetmeliği uyarınca on dört günlük süre içinde cayıyorum.",
        "Ödediğim toplam bedelin, cayma bildiriminin size ulaştığı tarihten itibaren on dört gün içinde iadesini talep ederim. Ürünü iade için belirttiğiniz kargo firmasıyla göndereceğim.",
      ],
      closing: "Saygılarımla,", signature: "{{fullName}}" }),
  },
  {
    ...TR, id: "tr-cv", category: "cv", categoryLabel: "Özgeçmiş (TR)", badge: "🇹🇷 Özgeçmiş",
    title: "Türkçe Özgeçmiş (CV)",
    shortDesc: "Kişisel bilgiler, iş deneyimi, eğitim ve yabancı dil bölümleriyle sade bir özgeçmiş.",
    legalRef: "4857 sayılı İş Kanunu, madde 5 (eşit davranma ilkesi)",
    deliveryAdvice: "PDF olarak gönderin ve kariyer sitelerindeki profilinizle uyumlu tutun.",
    fields: [f("fullName", "Ad soyad", "Mehmet Demir"), f("targetRole", "Hedef pozisyon", "Yazılım Geliştirici"),
      f("email", "E-posta", "mehmet.demir@eposta.com.tr"), f("phone", "Telefon", "0532 123 45 67")],
    html: resumeHtml({ accent: "#b91c1c", name: "{{fullName}}", headline: "{{targetRole}}", contact: "İstanbul · {{phone}} · {{email}}",
      sections: [
        ["Profil", "<p>Web uygulamaları geliştirmede beş yıllık deneyime sahip, temiz kod ve ekip çalışmasına önem veren yazılım geliştirici.</p>"],
        ["İş deneyimi", "<p><strong>Yazılım Geliştirici</strong>, Anadolu Yazılım A.Ş. — 2021 – günümüz<br>Ödeme altyapısının yeniden yazılması; yanıt sürelerinde %35 iyileşme.</p><p><strong>Stajyer Geliştirici</strong>, Boğaziçi Teknoloji — 2020</p>"],
        ["Eğitim", "<p>Bilgisayar Mühendisliği, Yıldız Teknik Üniversitesi, 2020</p>"],
        ["Yabancı dil ve beceriler", "<p>İngilizce (ileri) · TypeScript · Go · PostgreSQL · Docker</p>"],
      ] }),
  },
  {
    ...MA, id: "ma-cv", category: "cv", categoryLabel: "CV (Maroc)", badge: "🇲🇦 CV",
    title: "CV Marocain Bilingue (Français / Arabe)",
    shortDesc: "Un CV d’une page pour le marché marocain, avec les langues et le diplôme en avant.",
    legalRef: "Code du travail marocain (loi n° 65-99), article 9 : non-discrimination à l’embauche",
    deliveryAdvice: "Envoyez-le en PDF ; proposez une version arabe pour l’administration.",
    fields: [f("fullName", "Nom complet", "Youssef El Amrani"), f("targetRole", "Poste visé", "Technicien en maintenance industrielle"),
      f("email", "E-mail", "youssef.elamrani@email.ma"), f("phone", "Téléphone", "06 61 23 45 67")],
    html: resumeHtml({ accent: "#b91c1c", name: "{{fullName}}", headline: "{{targetRole}}", contact: "Casablanca · {{phone}} · {{email}}",
      sections: [
        ["Profil", "<p>Technicien spécialisé avec quatre ans d’expérience dans la maintenance des lignes de production automobile, rigoureux et attaché à la sécurité.</p>"],
        ["Expérience", "<p><strong>Technicien de maintenance</strong>, Atlas Câblage Automobile, Kénitra — 2022 à ce jour<br>Maintenance préventive de 12 machines de sertissage ; arrêts non planifiés réduits de 30 %.</p><p><strong>Stagiaire</strong>, Office chérifien industriel, Jorf Lasfar — 2021</p>"],
        ["Formation", "<p>Diplôme de technicien spécialisé en électromécanique, OFPPT, 2021</p>"],
        ["Langues", "<p>Arabe (langue maternelle) · Français (courant) · Anglais (intermédiaire) · Amazighe (notions)</p>"],
      ] }),
  },
  {
    ...MA, id: "ma-retractation", category: "legal", categoryLabel: "Consommation (Maroc)", badge: "Loi 31-08",
    title: "Rétractation d’un Achat à Distance (Maroc)",
    shortDesc: "Se rétracter dans les 7 jours d’un achat conclu à distance auprès d’un vendeur marocain.",
    legalRef: "Loi n° 31-08 édictant des mesures de protection du consommateur, article 36 (délai de rétractation de sept jours)",
    deliveryAdvice: "Par courrier recommandé avec accusé de réception ou par tout moyen laissant une trace écrite.",
    fields: [f("fullName", "Nom", "Salma Bennani"), f("seller", "Vendeur", "Souk Digital SARL"), f("orderRef", "Commande", "SD-55108")],
    html: letterHtml({ locale: "fr-MA", from: "<strong>{{fullName}}</strong><br>Adresse", to: "{{seller}}",
      subject: "Objet : rétractation — commande {{orderRef}}",
      paragraphs: [
        "Madame, Monsieur,",
        "Je vous informe que j’exerce mon droit de rétractation pour la commande {{orderRef}}, dans le délai de sept jours prévu par l’article 36 de la loi n° 31-08.",
        "Je vous demande le remboursement de la totalité des sommes versées dans les délais légaux, et je tiens le produit à votre disposition pour son retour.",
      ],
      closing: "Veuillez agréer, Madame, Monsieur, mes salutations distinguées.", signature: "{{fullName}}" }),
  },
  {
    country: "TN", countryLabel: "🇹🇳 Tunisie", language: "FR-TN", id: "tn-conso", category: "legal", categoryLabel: "Consommation (Tunisie)", badge: "Loi 92-117",
    title: "Réclamation pour Produit Défectueux (Tunisie)",
    shortDesc: "Demander l’échange ou le remboursement d’un produit non conforme à un commerçant tunisien.",
    legalRef: "Loi n° 92-117 du 7 décembre 1992 relative à la protection du consommateur",
    deliveryAdvice: "Remettez-la contre décharge ou par lettre recommandée ; signalez ensuite le litige à la direction régionale du commerce.",
    fields: [f("fullName", "Nom", "Karim Trabelsi"), f("seller", "Commerçant", "Électro Médina SARL"), f("product", "Produit", "réfrigérateur acheté le 2 novembre, facture n° 7781")],
    html: letterHtml({ locale: "fr-TN", from: "<strong>{{fullName}}</strong><br>Adresse", to: "{{seller}}",
      subject: "Objet : réclamation — {{product}}",
      paragraphs: [
        "Madame, Monsieur,",
        "J’ai acheté dans votre magasin un {{product}}. Depuis la livraison, l’appareil ne refroidit plus et il présente un bruit anormal ; il n’est donc pas conforme à l’usage que l’on peut en attendre.",
        "Conformément à la loi relative à la protection du consommateur, je vous demande son remplacement par un appareil neuf ou, à défaut, le remboursement du prix payé, dans un délai de quinze jours.",
      ],
      closing: "Veuillez agréer, Madame, Monsieur, mes salutations distinguées.", signature: "{{fullName}}" }),
  },
  {
    country: "DZ", countryLabel: "🇩🇿 Algérie", language: "FR-DZ", id: "dz-conso", category: "legal", categoryLabel: "Consommation (Algérie)", badge: "Loi 09-03",
    title: "Mise en Jeu de la Garantie (Algérie)",
    shortDesc: "Demander la réparation, le remplacement ou le remboursement d’un bien sous garantie.",
    legalRef: "Loi n° 09-03 du 25 février 2009 relative à la protection du consommateur et à la répression des fraudes (obligation de garantie)",
    deliveryAdvice: "Par lettre recommandée avec accusé de réception, en joignant la facture et le bon de garantie.",
    fields: [f("fullName", "Nom", "Amine Boudiaf"), f("seller", "Vendeur", "Sarl Confort Électroménager"), f("product", "Produit", "machine à laver, facture n° 2026-1187")],
    html: letterHtml({ locale: "fr-DZ", from: "<strong>{{fullName}}</strong><br>Adresse", to: "{{seller}}",
      subject: "Objet : mise en jeu de la garantie — {{product}}",
      paragraphs: [
        "Madame, Monsieur,",
        "La {{product}} achetée dans votre établissement est tombée en panne pendant la période de garantie : le tambour ne tourne plus.",
        "En application de la loi n° 09-03 relative à la protection du consommateur, je vous demande de procéder à sa réparation sans frais ou, si elle n’est pas possible, à son remplacement ou au remboursement de son prix.",
      ],
      closing: "Veuillez agréer, Madame, Monsieur, mes salutations distinguées.", signature: "{{fullName}}" }),
  },
  {
    ...OHADA, id: "ohada-mise-en-demeure", category: "business", categoryLabel: "Recouvrement (OHADA)", badge: "AUPSRVE",
    title: "Mise en Demeure de Payer une Facture (Espace OHADA)",
    shortDesc: "Dernière relance écrite avant une requête en injonction de payer devant la juridiction compétente.",
    legalRef: "Acte uniforme portant organisation des procédures simplifiées de recouvrement et des voies d’exécution (injonction de payer)",
    deliveryAdvice: "Par lettre recommandée ou exploit d’huissier, en conservant la preuve de réception.",
    fields: [f("creditorName", "Créancier", "Société Ivoire Fournitures SARL"), f("debtorName", "Débiteur", "Établissements Koné & Fils"),
      f("invoiceRef", "Factures concernées", "factures n° 2026-310 et 2026-344"), f("amount", "Montant dû", "2 450 000 FCFA")],
    html: letterHtml({ locale: "fr-FR", from: "<strong>{{creditorName}}</strong><br>RCCM ……… — Abidjan", to: "{{debtorName}}",
      notice: "Lettre recommandée", subject: "Objet : mise en demeure de payer — {{invoiceRef}}",
      paragraphs: [
        "Madame, Monsieur,",
        "Malgré nos relances, les {{invoiceRef}}, échues, restent impayées pour un montant total de {{amount}}.",
        "Nous vous mettons en demeure de régler cette somme dans un délai de huit jours à compter de la réception du présent courrier.",
        "À défaut, nous saisirons la juridiction compétente d’une requête en injonction de payer, conformément à l’Acte uniforme OHADA relatif aux procédures simplifiées de recouvrement, les frais de procédure restant à votre charge.",
      ],
      closing: "Veuillez agréer, Madame, Monsieur, nos salutations distinguées.", signature: "Pour {{creditorName}}, la Direction" }),
  },
  {
    ...OHADA, id: "ohada-facture-fcfa", category: "business", categoryLabel: "Facturation (OHADA)", badge: "Facture FCFA",
    title: "Facture Commerciale en FCFA avec TVA",
    shortDesc: "Une facture en francs CFA avec les références RCCM et NCC, la TVA et le net à payer.",
    legalRef: "Acte uniforme OHADA relatif au droit commercial général, et code général des impôts de l’État concerné (TVA)",
    deliveryAdvice: "Remettez-la contre signature ou par e-mail ; vérifiez le taux de TVA de votre pays (18 % en Côte d’Ivoire et au Sénégal).",
    fields: [f("businessName", "Votre entreprise", "Sahel Services Informatiques SARL"), f("registration", "RCCM et identifiant fiscal", "RCCM SN-DKR-2021-B-12345 — NINEA 0123456789"),
      f("clientName", "Client", "Clinique Les Palmiers, Dakar"), f("invoiceNumber", "Numéro de facture", "F-2026-072")],
    html: invoiceHtml({ accent: "#a16207", title: "FACTURE", seller: "<strong>{{businessName}}</strong><br>{{registration}}<br>Dakar, Sénégal",
      client: "<strong>Client :</strong> {{clientName}}", references: ["N° {{invoiceNumber}}", "Paiement à 30 jours"],
      headers: ["Désignation", "Qté", "Prix unitaire HT", "Montant HT"],
      rows: [["Ordinateurs portables", "4", "450 000 FCFA", "1 800 000 FCFA"], ["Installation réseau et configuration", "1", "250 000 FCFA", "250 000 FCFA"]],
      totals: [["Total HT", "2 050 000 FCFA"], ["TVA 18 %", "369 000 FCFA"], ["Net à payer TTC", "2 419 000 FCFA"]],
      terms: "Arrêtée la présente facture à la somme de deux millions quatre cent dix-neuf mille francs CFA. Règlement par virement ou chèque à l’ordre de la société." }),
  },
  {
    country: "HT", countryLabel: "🇭🇹 Haïti", language: "FR / HT", id: "ht-cv", category: "cv", categoryLabel: "CV (Haïti)", badge: "🇭🇹 CV",
    title: "CV Haïtien (Français / Créole)",
    shortDesc: "Un CV clair pour les employeurs et les ONG en Haïti, avec les langues parlées en avant.",
    legalRef: "Code du travail haïtien : l’employeur ne peut pas fonder l’embauche sur des critères discriminatoires",
    deliveryAdvice: "Imprimez-le et envoyez aussi une version PDF ; joignez une lettre de recommandation si possible.",
    fields: [f("fullName", "Nom complet", "Jean-Robert Pierre"), f("targetRole", "Poste visé", "Agent de terrain — projets d’eau potable"),
      f("email", "E-mail", "jr.pierre@email.ht"), f("phone", "Téléphone", "+509 3712 3456")],
    html: resumeHtml({ accent: "#1d4ed8", name: "{{fullName}}", headline: "{{targetRole}}", contact: "Port-au-Prince · {{phone}} · {{email}}",
      sections: [
        ["Profil", "<p>Agent de terrain expérimenté dans l’animation communautaire et le suivi de chantiers d’adduction d’eau dans les départements de l’Ouest et du Centre.</p>"],
        ["Expérience", "<p><strong>Animateur communautaire</strong>, ONG Dlo Pwòp — 2021 à ce jour<br>Formation de 25 comités de gestion de l’eau ; suivi de 14 bornes-fontaines.</p>"],
        ["Formation", "<p>Licence en sciences de l’éducation, Université d’État d’Haïti, 2020</p>"],
        ["Langues", "<p>Créole haïtien (langue maternelle) · Français (courant) · Anglais (intermédiaire)</p>"],
      ] }),
  },
  {
    ...JP, id: "jp-rirekisho", category: "cv", categoryLabel: "履歴書 (Japon)", badge: "🇯🇵 履歴書",
    title: "履歴書（日本式の履歴書）",
    shortDesc: "日本の標準的な履歴書：学歴・職歴、免許・資格、志望動機。",
    legalRef: "厚生労働省「履歴書様式例」（性別欄は任意記載）",
    deliveryAdvice: "手書きまたはPDFで提出し、写真は3か月以内に撮影したものを使用します。",
    fields: [f("fullName", "氏名", "山田 花子"), f("address", "現住所", "東京都新宿区西新宿1-1-1"), f("phone", "電話番号", "090-1234-5678")],
    html: `<div style="font-family:'Noto Sans CJK JP','Hiragino Sans',sans-serif;font-size:13px;line-height:1.7;">
<h1 style="text-align:center;letter-spacing:8px;margin:0 0 12px;">履 歴 書</h1>
<table style="width:100%;border-collapse:collapse;">
<tr><td style="width:22%;padding:6px;border:1px solid #334155;">氏名</td><td style="padding:6px;border:1px solid #334155;"><strong>{{fullName}}</strong></td></tr>
<tr><td style="padding:6px;border:1px solid #334155;">現住所</td><td style="padding:6px;border:1px solid #334155;">{{address}}</td></tr>
<tr><td style="padding:6px;border:1px solid #334155;">電話</td><td style="padding:6px;border:1px solid #334155;">{{phone}}</td></tr></table>
<h3 style="margin:14px 0 4px;">学歴・職歴</h3>
<table style="width:100%;border-collapse:collapse;">
<tr><td style="width:22%;padding:6px;border:1px solid #334155;">2016年4月</td><td style="padding:6px;border:1px solid #334155;">東京都立青山高等学校 卒業</td></tr>
<tr><td style="padding:6px;border:1px solid #334155;">2020年3月</td><td style="padding:6px;border:1px solid #334155;">早稲田大学 商学部 卒業</td></tr>
<tr><td style="padding:6px;border:1px solid #334155;">2020年4月</td><td style="padding:6px;border:1px solid #334155;">株式会社さくら物産 入社（営業部）</td></tr>
<tr><td style="padding:6px;border:1px solid #334155;"></td><td style="padding:6px;border:1px solid #334155;text-align:right;">以上</td></tr></table>
<h3 style="margin:14px 0 4px;">免許・資格</h3>
<p>普通自動車第一種運転免許（2017年取得）・TOEIC 850点（2022年）・日商簿記2級（2021年）</p>
<h3 style="margin:14px 0 4px;">志望動機</h3>
<p>法人営業で培った提案力を活かし、貴社の海外事業の拡大に貢献したいと考え、志望いたしました。</p></div>`,
  },
  {
    ...JP, id: "jp-sctact", category: "legal", categoryLabel: "消費者保護 (Japon)", badge: "クーリング・オフ",
    title: "クーリング・オフ通知書（訪問販売）",
    shortDesc: "訪問販売などの契約を、書面受領日から8日以内に無条件で解除する通知。",
    legalRef: "特定商取引に関する法律 第9条（訪問販売における契約の申込みの撤回等）",
    deliveryAdvice: "特定記録郵便または簡易書留で送付し、控えを保管してください。クレジット契約がある場合は信販会社にも通知します。",
    fields: [f("fullName", "氏名", "佐藤 健"), f("company", "販売会社", "株式会社ライフアップ"), f("contractDate", "契約日", "2026年12月10日")],
    html: `<div style="font-family:'Noto Sans CJK JP','Hiragino Sans',sans-serif;font-size:14px;line-height:1.9;">
<h1 style="text-align:center;margin:0 0 16px;">通知書</h1>
<p>{{company}} 御中</p>
<p>私は、貴社と次の契約を締結しましたが、特定商取引に関する法律第9条に基づき、この契約を解除します。</p>
<table style="width:100%;border-collapse:collapse;">
<tr><td style="width:28%;padding:6px;border:1px solid #334155;">契約年月日</td><td style="padding:6px;border:1px solid #334155;">{{contractDate}}</td></tr>
<tr><td style="padding:6px;border:1px solid #334155;">商品名</td><td style="padding:6px;border:1px solid #334155;">浄水器 一式</td></tr>
<tr><td style="padding:6px;border:1px solid #334155;">契約金額</td><td style="padding:6px;border:1px solid #334155;">198,000円</td></tr></table>
<p>支払済みの代金は速やかに返金し、商品を引き取ってください。</p>
<p style="text-align:right;">通知日：${new Date().toLocaleDateString("ja-JP", { year: "numeric", month: "long", day: "numeric" })}<br>氏名：{{fullName}}</p></div>`,
  },
  {
    country: "KR", countryLabel: "🇰🇷 Corée du Sud (대한민국)", language: "KO", id: "kr-cancel", category: "legal", categoryLabel: "소비자 보호 (Corée)", badge: "전자상거래법 제17조",
    title: "청약철회 요청서 (전자상거래)",
    shortDesc: "온라인으로 구매한 상품을 받은 날부터 7일 이내에 청약을 철회하는 요청서.",
    legalRef: "전자상거래 등에서의 소비자보호에 관한 법률 제17조 (청약철회등)",
    deliveryAdvice: "판매자 고객센터에 서면 또는 전자우편으로 보내고, 분쟁 시 한국소비자원에 상담하세요.",
    fields: [f("fullName", "성명", "김민지"), f("seller", "판매자", "주식회사 하나몰"), f("orderRef", "주문번호", "HM-20261205-118")],
    html: letterHtml({ locale: "ko-KR", from: "<strong>{{fullName}}</strong>", to: "{{seller}} 고객센터 귀중",
      subject: "제목: 청약철회 요청 — 주문번호 {{orderRef}}",
      paragraphs: [
        "안녕하십니까.",
        "본인은 「전자상거래 등에서의 소비자보호에 관한 법률」 제17조에 따라 주문번호 {{orderRef}}의 구매에 대하여 청약을 철회합니다.",
        "상품을 반환하오니, 반환받은 날부터 3영업일 이내에 결제 대금 전액을 환급하여 주시기 바랍니다.",
      ],
      closing: "감사합니다.", signature: "{{fullName}}" }),
  },
  {
    country: "IN", countryLabel: "🇮🇳 Inde (India)", language: "EN-IN", id: "in-consumer", category: "legal", categoryLabel: "Consumer Protection (India)", badge: "CPA 2019",
    title: "Legal Notice for Deficiency in Service (Consumer Protection Act, 2019)",
    shortDesc: "Formal notice to a seller or service provider before filing a complaint with the District Commission.",
    legalRef: "Consumer Protection Act, 2019 (deficiency in service, unfair trade practice; complaint before the District Consumer Disputes Redressal Commission)",
    deliveryAdvice: "Send by registered post with acknowledgement due and keep the postal receipt; complaints can also be filed on the e-Daakhil portal.",
    fields: [f("fullName", "Your name", "Rohan Mehta"), f("company", "Company", "QuickFix Appliances Pvt. Ltd."), f("amount", "Amount paid", "₹42,500"), f("product", "Product or service", "air conditioner installation, invoice QF-7781")],
    html: letterHtml({ locale: "en-IN", from: "<strong>{{fullName}}</strong><br>Address", to: "The Manager<br>{{company}}",
      notice: "By registered post A.D.", subject: "Legal notice for deficiency in service — {{product}}",
      paragraphs: [
        "Sir / Madam,",
        "I paid {{amount}} for the {{product}}. Despite four complaints to your service centre, the unit still does not cool and your technicians have not repaired it.",
        "This amounts to a deficiency in service under the Consumer Protection Act, 2019. I call upon you to replace the unit or refund {{amount}}, together with compensation for the inconvenience, within 15 days of receipt of this notice.",
        "Failing this, I shall file a complaint before the District Consumer Disputes Redressal Commission at your cost and risk.",
      ],
      closing: "Yours faithfully,", signature: "{{fullName}}" }),
  },
  {
    country: "SG", countryLabel: "🇸🇬 Singapour (Singapore)", language: "EN-SG", id: "sg-pdpa", category: "privacy", categoryLabel: "Data Protection (Singapore)", badge: "PDPA",
    title: "Personal Data Access Request (PDPA Singapore)",
    shortDesc: "Ask an organisation for your personal data and how it was used or disclosed in the past year.",
    legalRef: "Personal Data Protection Act 2012, section 21 (access to personal data)",
    deliveryAdvice: "Send it to the organisation's Data Protection Officer; escalate to the Personal Data Protection Commission if needed.",
    fields: [f("fullName", "Your name", "Tan Wei Ling"), f("organisation", "Organisation", "LionMart Retail Pte Ltd"), f("memberId", "Membership or account number", "LM-6620183")],
    html: letterHtml({ locale: "en-SG", from: "<strong>{{fullName}}</strong><br>Account {{memberId}}", to: "Data Protection Officer<br>{{organisation}}",
      subject: "Access request under section 21 of the PDPA",
      paragraphs: [
        "Dear Data Protection Officer,",
        "Under section 21 of the Personal Data Protection Act 2012, please provide me with the personal data about me in your possession or under your control.",
        "Please also provide information about the ways in which my personal data has been used or disclosed by your organisation within the past year.",
        "I understand you may charge a reasonable fee; please inform me of it before processing the request.",
      ],
      closing: "Yours sincerely,", signature: "{{fullName}}" }),
  },
  {
    country: "AE", countryLabel: "🇦🇪 Émirats Arabes Unis (UAE)", language: "EN / AR", id: "ae-invoice", category: "business", categoryLabel: "Business (UAE)", badge: "Tax Invoice",
    title: "UAE Tax Invoice with TRN and 5% VAT",
    shortDesc: "A tax invoice in dirhams with your Tax Registration Number and 5% VAT.",
    legalRef: "Federal Decree-Law No. 8 of 2017 on Value Added Tax and its Executive Regulation (tax invoice contents)",
    deliveryAdvice: "Issue it within 14 days of the supply and keep it for at least five years.",
    fields: [f("businessName", "Your business", "Desert Rose Events LLC"), f("trn", "Tax Registration Number", "100123456700003"),
      f("clientName", "Client", "Marina Bay Hotel FZ-LLC"), f("invoiceNumber", "Invoice number", "DRE-0458")],
    html: invoiceHtml({ accent: "#0f766e", title: "TAX INVOICE", seller: "<strong>{{businessName}}</strong><br>Dubai, United Arab Emirates<br>TRN {{trn}}",
      client: "<strong>Bill to:</strong> {{clientName}}", references: ["Invoice {{invoiceNumber}}", "Payment within 30 days"],
      headers: ["Description", "Qty", "Unit price (AED)", "Amount (AED)"],
      rows: [["Gala dinner decoration package", "1", "18,000.00", "18,000.00"], ["Sound and lighting technicians (days)", "2", "2,500.00", "5,000.00"]],
      totals: [["Total excluding VAT", "AED 23,000.00"], ["VAT 5%", "AED 1,150.00"], ["Total including VAT", "AED 24,150.00"]],
      terms: "Bank transfer to IBAN AE07 0331 2345 6789 0123 456. Thank you for your business." }),
  },
  {
    ...BE, id: "be-cv", category: "cv", categoryLabel: "CV (Belgique)", badge: "🇧🇪 CV",
    title: "CV Belge — Clair et Bilingue",
    shortDesc: "Un CV pour le marché belge, qui met en avant les langues nationales parlées.",
    legalRef: "Loi du 10 mai 2007 tendant à lutter contre certaines formes de discrimination",
    deliveryAdvice: "Envoyez-le en PDF avec une lettre de motivation ; mentionnez votre niveau de néerlandais.",
    fields: [f("fullName", "Nom", "Thomas Dubois"), f("targetRole", "Poste visé", "Comptable"),
      f("email", "E-mail", "thomas.dubois@email.be"), f("phone", "Téléphone", "0470 12 34 56")],
    html: resumeHtml({ accent: "#b45309", name: "{{fullName}}", headline: "{{targetRole}}", contact: "Namur · {{phone}} · {{email}}",
      sections: [
        ["Profil", "<p>Comptable de formation, six ans d’expérience en fiduciaire puis en entreprise, à l’aise avec la TVA belge et les clôtures trimestrielles.</p>"],
        ["Expérience", "<p><strong>Comptable</strong>, Brasserie Mosane SA, Namur — 2022 à ce jour</p><p><strong>Collaborateur comptable</strong>, Fiduciaire Meuse & Sambre, Charleroi — 2018 – 2022</p>"],
        ["Formation", "<p>Bachelier en comptabilité, Haute École Louvain en Hainaut, 2018</p>"],
        ["Langues", "<p>Français (langue maternelle) · Néerlandais (B2) · Anglais (B2)</p>"],
      ] }),
  },
  {
    ...BE, id: "be-demission", category: "work", categoryLabel: "Travail (Belgique)", badge: "Loi 3 juil. 1978",
    title: "Lettre de Démission avec Préavis (Belgique)",
    shortDesc: "Notifier sa démission avec le délai de préavis légal, qui dépend de l’ancienneté.",
    legalRef: "Loi du 3 juillet 1978 relative aux contrats de travail, article 37/2 (délais de préavis) et article 37 (notification)",
    deliveryAdvice: "Par lettre recommandée (le préavis commence le lundi suivant le troisième jour ouvrable après l’envoi) ou par remise en main propre contre signature.",
    fields: [f("fullName", "Nom", "Laura Lambert"), f("companyName", "Employeur", "Société Wallonne de Distribution SA"), f("noticeWeeks", "Délai de préavis", "4 semaines")],
    html: letterHtml({ locale: "fr-BE", from: "<strong>{{fullName}}</strong><br>Adresse", to: "{{companyName}}<br>Service du personnel",
      notice: "Recommandé", subject: "Objet : démission",
      paragraphs: [
        "Madame, Monsieur,",
        "Par la présente, je vous notifie ma démission. Conformément à l’article 37/2 de la loi du 3 juillet 1978 relative aux contrats de travail, je preste un préavis de {{noticeWeeks}}, qui prendra cours le lundi suivant la notification.",
        "Je vous remercie de me remettre à la fin du contrat mes documents sociaux, dont le certificat de chômage C4 et l’attestation de vacances.",
      ],
      closing: "Veuillez agréer, Madame, Monsieur, l’expression de mes salutations distinguées.", signature: "{{fullName}}" }),
  },
  {
    ...CH, id: "ch-cv", category: "cv", categoryLabel: "CV (Suisse)", badge: "🇨🇭 CV",
    title: "CV Suisse avec Certificats et Références",
    shortDesc: "Le CV suisse : parcours détaillé, certificats de travail joints et références nommées.",
    legalRef: "Loi fédérale sur l’égalité entre femmes et hommes (LEg) : pas de discrimination à l’embauche",
    deliveryAdvice: "Joignez au PDF vos certificats de travail et diplômes dans un seul dossier de candidature.",
    fields: [f("fullName", "Nom", "Léa Müller"), f("targetRole", "Poste visé", "Assistante de direction"),
      f("email", "E-mail", "lea.mueller@email.ch"), f("phone", "Téléphone", "079 123 45 67")],
    html: resumeHtml({ accent: "#dc2626", name: "{{fullName}}", headline: "{{targetRole}}", contact: "Genève · {{phone}} · {{email}} · permis C",
      sections: [
        ["Expérience professionnelle", "<p><strong>2021 – aujourd’hui</strong> — Assistante de direction, Banque Privée Léman SA, Genève<br>Agenda de trois directeurs, organisation des conseils d’administration, procès-verbaux.</p><p><strong>2017 – 2021</strong> — Employée de commerce, Horlogerie du Rhône SA, Bienne</p>"],
        ["Formation", "<p>CFC d’employée de commerce, 2017 · Brevet fédéral d’assistante de direction, 2023</p>"],
        ["Langues", "<p>Français (langue maternelle) · Allemand (C1) · Anglais (C1) · Italien (B1)</p>"],
        ["Références", "<p>M. Pierre Rochat, directeur général, Banque Privée Léman SA — coordonnées sur demande</p>"],
      ] }),
  },
  {
    ...CH, id: "ch-certificat-travail", category: "work", categoryLabel: "Travail (Suisse)", badge: "CO 330a",
    title: "Demande de Certificat de Travail (Suisse)",
    shortDesc: "Demander à l’employeur un certificat de travail complet ou une simple attestation.",
    legalRef: "Code des obligations, article 330a (certificat de travail)",
    deliveryAdvice: "Par écrit, en gardant une copie ; le droit peut être exercé en tout temps pendant et après le contrat.",
    fields: [f("fullName", "Nom", "Sébastien Rey"), f("companyName", "Employeur", "Constructions Alpines SA"), f("jobTitle", "Fonction", "chef d’équipe")],
    html: letterHtml({ locale: "fr-CH", from: "<strong>{{fullName}}</strong><br>Adresse", to: "{{companyName}}<br>Ressources humaines",
      subject: "Demande de certificat de travail",
      paragraphs: [
        "Madame, Monsieur,",
        "Ayant occupé la fonction de {{jobTitle}} au sein de votre entreprise, je vous prie de bien vouloir m’établir un certificat de travail complet, portant sur la nature et la durée des rapports de travail ainsi que sur la qualité de mon travail et ma conduite, conformément à l’article 330a du Code des obligations.",
        "Je vous remercie de me le faire parvenir dans les meilleurs délais à l’adresse ci-dessus.",
      ],
      closing: "Avec mes salutations distinguées,", signature: "{{fullName}}" }),
  },
  {
    country: "IT", countryLabel: "🇮🇹 Italie (Italia)", language: "IT", id: "it-cv", category: "cv", categoryLabel: "Curriculum (Italia)", badge: "🇮🇹 CV",
    title: "Curriculum Vitae Italiano con Autorizzazione Privacy",
    shortDesc: "Il curriculum italiano con esperienze, istruzione, lingue e la clausola per il trattamento dei dati.",
    legalRef: "Regolamento (UE) 2016/679 e D.Lgs. 196/2003: autorizzazione al trattamento dei dati personali",
    deliveryAdvice: "Invialo in PDF e firma la dichiarazione sulla privacy in fondo.",
    fields: [f("fullName", "Nome e cognome", "Marco Bianchi"), f("targetRole", "Posizione", "Tecnico di laboratorio"),
      f("email", "E-mail", "marco.bianchi@email.it"), f("phone", "Telefono", "333 123 4567")],
    html: resumeHtml({ accent: "#15803d", name: "{{fullName}}", headline: "{{targetRole}}", contact: "Bologna · {{phone}} · {{email}}",
      sections: [
        ["Esperienza professionale", "<p><strong>Tecnico di laboratorio</strong>, Laboratorio Analisi Emilia S.r.l. — 2021 – oggi<br>Analisi microbiologiche su alimenti secondo le norme ISO 17025.</p>"],
        ["Istruzione", "<p>Laurea triennale in Biotecnologie, Università di Bologna, 2021</p>"],
        ["Lingue", "<p>Italiano (madrelingua) · Inglese (B2)</p>"],
        ["Privacy", "<p>Autorizzo il trattamento dei miei dati personali ai sensi del Regolamento (UE) 2016/679 e del D.Lgs. 196/2003.</p>"],
      ] }),
  },
  {
    country: "PT", countryLabel: "🇵🇹 Portugal", language: "PT-PT", id: "pt-cv", category: "cv", categoryLabel: "Currículo (Portugal)", badge: "🇵🇹 CV",
    title: "Curriculum Vitae Português",
    shortDesc: "O currículo português com experiência, formação, línguas e competências digitais.",
    legalRef: "Regulamento (UE) 2016/679: consentimento para o tratamento dos dados pessoais da candidatura",
    deliveryAdvice: "Envie em PDF com uma carta de apresentação curta.",
    fields: [f("fullName", "Nome", "Inês Ferreira"), f("targetRole", "Função pretendida", "Técnica de marketing"),
      f("email", "E-mail", "ines.ferreira@email.pt"), f("phone", "Telemóvel", "912 345 678")],
    html: resumeHtml({ accent: "#047857", name: "{{fullName}}", headline: "{{targetRole}}", contact: "Porto · {{phone}} · {{email}}",
      sections: [
        ["Experiência profissional", "<p><strong>Técnica de marketing</strong>, Conservas do Atlântico, S.A. — 2022 – presente<br>Gestão das redes sociais e do site; vendas online duplicadas em dois anos.</p>"],
        ["Formação", "<p>Licenciatura em Ciências da Comunicação, Universidade do Porto, 2021</p>"],
        ["Línguas", "<p>Português (nativo) · Inglês (C1) · Espanhol (B2)</p>"],
        ["Competências digitais", "<p>Meta Business Suite · Google Analytics · WordPress · Canva</p>"],
      ] }),
  },
  {
    country: "CA", countryLabel: "🇨🇦 Canada", language: "EN-CA", id: "ca-unpaid-wages", category: "work", categoryLabel: "Employment (Canada)", badge: "Ontario ESA",
    title: "Demand for Unpaid Wages (Ontario)",
    shortDesc: "Ask a former employer in writing for wages, overtime or vacation pay still owed.",
    legalRef: "Employment Standards Act, 2000 (Ontario): payment of wages, overtime pay and vacation pay",
    deliveryAdvice: "Email and mail it; if unpaid, file a claim with the Ontario Ministry of Labour within two years.",
    fields: [f("fullName", "Your name", "Daniel Wong"), f("employer", "Employer", "Great Lakes Landscaping Inc."), f("amountOwed", "Amount owed", "$2,340 (final pay and vacation pay)")],
    html: letterHtml({ locale: "en-CA", from: "<strong>{{fullName}}</strong>", to: "{{employer}}",
      subject: "Demand for payment of wages owed",
      paragraphs: [
        "Dear Sir or Madam,",
        "My employment with {{employer}} ended last month. I have not received {{amountOwed}}, which the Employment Standards Act, 2000 required you to pay by the later of seven days after my employment ended or my next regular pay day.",
        "Please pay the full amount within 10 days by direct deposit to my usual account.",
        "If payment is not received, I will file an employment standards claim with the Ministry of Labour.",
      ],
      closing: "Sincerely,", signature: "{{fullName}}" }),
  },
];

export { WORLD };
