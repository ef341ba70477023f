"""The template library in the real program, opened from the docs view: the classic templates, a
letter-model catalogue taken from the back end's cache, the filters, the opening of an entry in the
editor, and the offline refresh. The companion service is pointed at a closed loopback port, so no
request leaves the machine."""
import json
import os
import shutil
import socket
import tempfile
from pathlib import Path

import pytest

import conftest

READY = "document.documentElement.dataset.voneReady === 'true'"
MODAL = "document.getElementById('voneTplModalBack')"
TOAST = "return document.getElementById('voneToast').textContent"
HOSTILE_TITLE = "<img src=x onerror=\"document.title='pwned'\">Litige"

CATALOGUE = {
    "version": "1.0",
    "source": "Ombrelis",
    "total": 99,
    "categories": [{"id": "logement", "label": "Logement & Caution", "icon": "Home"}],
    "models": [
        {
            "id": "caution-non-rendue", "title": "Restitution du dépôt de garantie", "category": "logement",
            "categoryLabel": "Logement & Caution", "jurisdiction": "FR",
            "shortDesc": "Réclamer la caution non rendue après l’état des lieux.",
            "legalRef": "Loi n° 89-462 du 6 juillet 1989, article 22", "deliveryMode": "LRAR conseillée",
            "replyDeadline": "8 jours", "tips": ["Joignez l’état des lieux de sortie."],
            "fields": [{"id": "tenantName", "label": "Votre nom", "type": "text", "placeholder": "Jean Dupont"},
                       {"id": "landlordName", "label": "Bailleur", "type": "text", "placeholder": "M. Bailleur"},
                       {"id": "amount", "label": "Montant", "type": "number", "placeholder": "800"},
                       {"id": "exitDate", "label": "Date de sortie", "type": "date", "placeholder": "1er octobre"}],
            "defaults": {"amount": "800 €"},
            "letter": {"sender": "{{tenantName}}", "recipient": "{{landlordName}}", "date": "",
                       "subject": "Restitution de mon dépôt de garantie",
                       "body": "Madame, Monsieur,\n\nJ’ai quitté le logement le {{exitDate}}.\n\nJe vous demande de me "
                               "restituer la somme de {{amount}}.",
                       "signatory": "{{tenantName}}"},
            "previewUrl": "https://www.ombrelis.example/modeles/caution-non-rendue",
        },
        {
            "id": "bail-qc", "title": "Avis de non-reconduction du bail", "category": "logement-qc",
            "categoryLabel": "Logement (Québec)", "jurisdiction": "QC", "shortDesc": "Quitter son logement au Québec.",
            "legalRef": "Code civil du Québec, article 1942", "deliveryMode": "", "tips": [],
            "fields": [{"id": "tenantName", "label": "Votre nom", "type": "text", "placeholder": "Marie Tremblay"}],
            "defaults": {}, "letter": {"subject": "Non-reconduction", "body": "Je ne reconduirai pas mon bail."},
            "previewUrl": "http://www.ombrelis.example/modeles/bail-qc",
        },
        {
            "id": "hostile", "title": HOSTILE_TITLE, "category": "logement", "categoryLabel": "Logement & Caution",
            "jurisdiction": "FR", "shortDesc": "<b>gras</b>", "fields": "pas une liste", "letter": None,
        },
    ],
}


def closed_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


@pytest.fixture(scope="module")
def app(display):
    root = Path(tempfile.mkdtemp(prefix="vone-e2e-templates-"))
    home = conftest.TestHome(root)
    home.write_document("settings", {"langChosen": True, "autoDownloadFonts": False})
    cache = home.config / "Velmarix Suite" / "cache"
    cache.mkdir(parents=True)
    (cache / "ombrelis-models.json").write_text(json.dumps(CATALOGUE, ensure_ascii=False))
    saved = {key: os.environ.get(key) for key in ("VONE_TEST_HOST_OVERRIDE", "VONE_TEST_HTTPS_PORT")}
    os.environ.update({"VONE_TEST_HOST_OVERRIDE": "127.0.0.1", "VONE_TEST_HTTPS_PORT": str(closed_port())})
    program = conftest.App(home, display)
    try:
        program.wait_for(READY)
        program.js("document.querySelector('.vone-nav-btn[data-app=docs]').click()")
        program.wait_for("document.getElementById('rDocTemplatesBtn') && document.getElementById('odEditor')")
        yield program
    finally:
        program.close()
        for key, value in saved.items():
            if value is None:
                os.environ.pop(key, None)
            else:
                os.environ[key] = value
        shutil.rmtree(root, ignore_errors=True)


def open_library(app):
    app.js("document.getElementById('rDocTemplatesBtn').click()")
    app.wait_for(f"{MODAL} && !document.querySelector('.vtl-status').textContent.startsWith('Chargement')")


def click_later(app, selector):
    """Clicks after the script has returned: opening a document runs the editor's own handlers, which a
    busy machine may take longer to finish than a script is given."""
    app.js("setTimeout(() => document.querySelector(arguments[0]).click(), 0)", selector)


def entry_titles(app):
    return app.js("return [...document.querySelectorAll('.vtl-entry strong')].map((e) => e.textContent)")


def click_entry(app, title):
    app.js("[...document.querySelectorAll('.vtl-entry')].find((e) => e.querySelector('strong').textContent"
           " === arguments[0]).click()", title)


def test_library_counts_the_classic_templates_and_the_cached_models(app):
    open_library(app)
    assert app.js("return document.querySelector('.vtl-status').textContent") == \
        "✓ 16 CV & classiques + 77 modèles USA/CA/UK/ES/EU + 3 Ombrelis"
    labels = app.js("return [...document.querySelectorAll('.vtl-scope')].map((b) => b.textContent)")
    assert labels == ["Tout (96)", "💼 CV & Classiques (16)", "🌍 International (77)", "⚖️ Ombrelis FR (2)", "🍁 Québec (1)"]
    titles = entry_titles(app)
    assert len(titles) == 96 and titles[0] == "CV Moderne 2 colonnes — Complet & Professionnel"
    # A title with markup is shown as text: no element was made from it.
    assert HOSTILE_TITLE in titles
    assert app.js("return document.querySelector('.vtl-list img')") is None
    categories = app.js("return [...document.querySelectorAll('.vtl-category option')].map((o) => o.value)")
    assert categories == ["all", "cv", "business", "admin", "travail-classic", "legal", "housing", "work", "privacy",
                          "travel", "logement", "logement-qc"]


def test_filters_search_and_country(app):
    app.js("document.querySelector('.vtl-scope[data-scope=qc]').click()")
    assert entry_titles(app) == ["Avis de non-reconduction du bail"]
    app.js("const s = document.querySelector('.vtl-country'); s.value = 'CA'; s.dispatchEvent(new Event('change'))")
    assert app.js("return document.querySelector('.vtl-scope.vtl-active').dataset.scope") == "intl"
    # Only Canada's international documents: no classic template and no letter model.
    canadian = entry_titles(app)
    assert len(canadian) == 6 and "Flight Delay Compensation Claim (APPR)" in canadian
    app.js("const s = document.querySelector('.vtl-search'); s.value = 'zzzz'; s.dispatchEvent(new Event('input'))")
    assert app.js("return document.querySelector('.vtl-empty').textContent") == "Aucun modèle ne correspond à votre recherche."
    app.js("document.querySelector('.vtl-scope[data-scope=all]').click()")
    assert app.js("return document.querySelector('.vtl-country').value") == "all"
    app.js("const s = document.querySelector('.vtl-search'); s.value = '  DEPOT de GARANTIE '; s.dispatchEvent(new Event('input'))")
    assert entry_titles(app) == ["Restitution du dépôt de garantie"]
    # The search reaches the international documents too.
    app.js("const s = document.querySelector('.vtl-search'); s.value = 'fianza'; s.dispatchEvent(new Event('input'))")
    assert entry_titles(app) == ["Reclamación de la Fianza del Alquiler"]
    app.js("const s = document.querySelector('.vtl-search'); s.value = ''; s.dispatchEvent(new Event('input'))")


def test_a_classic_template_opens_in_the_editor_with_typed_values_escaped(app):
    click_entry(app, "Lettre de Motivation Classique & Convaincante")
    fields = app.js("return [...document.querySelectorAll('.vtl-prefill input')].map((i) => i.dataset.field)")
    assert fields == ["senderName", "senderContact", "companyName", "jobTitle"]
    app.js("const i = document.querySelector('.vtl-prefill input[data-field=senderName]'); i.value = '  Zoé <b>Roy</b> ';"
           "i.dispatchEvent(new Event('input'))")
    click_later(app, ".vtl-open")
    app.wait_for(f"!{MODAL}")
    assert app.js("return document.getElementById('odDocTitle').value") == "lettre-de-motivation-classique-convaincante"
    text = app.js("return document.getElementById('odEditor').textContent")
    assert "Zoé <b>Roy</b>" in text and "[Société Occitanie Énergies]" in text
    assert app.js("return document.querySelector('#odEditor b')") is None
    assert app.js(TOAST) == "Modèle « Lettre de Motivation Classique & Convaincante » ouvert dans Écrire !"


def test_a_letter_model_opens_as_a_letter_and_only_https_pages_are_offered(app):
    open_library(app)
    click_entry(app, "Avis de non-reconduction du bail")
    assert app.js("return document.querySelector('.vtl-preview')") is None
    click_entry(app, HOSTILE_TITLE)
    assert app.js("return document.querySelector('.vtl-detail-title').textContent") == HOSTILE_TITLE
    assert app.js("return document.querySelector('.vtl-prefill')") is None
    click_entry(app, "Restitution du dépôt de garantie")
    assert app.js("return document.querySelector('.vtl-tips li').textContent") == "Joignez l’état des lieux de sortie."
    app.js("document.querySelector('.vtl-preview').click()")
    app.wait_until(lambda: app.opened(), message="the page handed to the opener")
    assert app.opened()[-1] == ["https://www.ombrelis.example/modeles/caution-non-rendue"]
    app.js("const i = document.querySelector('.vtl-prefill input[data-field=tenantName]'); i.value = 'Paul Henry';"
           "i.dispatchEvent(new Event('input'))")
    click_later(app, ".vtl-open")
    app.wait_for(f"!{MODAL}")
    paragraphs = app.js("return [...document.querySelectorAll('#odEditor p, #odEditor h2')].map((p) => p.textContent)")
    # A model's unfilled placeholder shows its default, else its own key.
    assert paragraphs[0] == "Paul Henry" and paragraphs[1] == "[landlordName]"
    assert paragraphs[2].startswith("Fait le ")
    assert "Objet : Restitution de mon dépôt de garantie" in paragraphs
    assert "Référence légale : Loi n° 89-462 du 6 juillet 1989, article 22 • Envoi conseillé : LRAR conseillée" in paragraphs
    assert "Je vous demande de me restituer la somme de [800 €]." in paragraphs


def test_sync_offline_keeps_the_catalogue(app):
    open_library(app)
    app.js("document.querySelector('.vtl-sync').click()")
    app.wait_until(lambda: app.js(TOAST) == "ℹ️ Catalogue hors-ligne utilisé (3 modèles prêts).", message="the offline toast")
    assert app.js("return document.querySelector('.vtl-sync').textContent") == "🔄 Récupérer depuis Ombrelis"
    app.js("document.querySelector('.vtl-close').click()")
    app.wait_for(f"!{MODAL}")


def test_the_embedded_catalogue_is_served_with_its_models(app):
    # The back end's cache holds a newer catalogue here, so the embedded copy is read directly.
    served = app.call_bridge("fetch('./data/ombrelis-models.json').then((answer) => answer.json())"
                             ".then((c) => [c.total, c.models.length, c.categories.length,"
                             " c.models.filter((m) => m.jurisdiction === 'QC').length, c.models[0].previewUrl,"
                             " window.__TEMPLATES_CORE__.normalizeModelCatalogue(c, {name: 'Ombrelis', siteUrl: c.sourceUrl}).total])")
    assert served["ok"], served
    total, count, categories, quebec, preview, normalized = served["value"]
    assert (total, count, categories, quebec, normalized) == (207, 207, 19, 15, 207)
    assert preview.startswith("https://www.ombrelis.example/modeles/")
