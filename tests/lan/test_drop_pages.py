"""The transfer server's two pages in a headless browser the size of a phone (390×844): the PIN form,
uploads, the shared note in both directions, the offered files and their size labels."""
import os
import time
from pathlib import Path

import pytest
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

from drop_harness import Runner, free_port_base

SHOTS = os.environ.get("VONE_DROP_SCREENSHOTS")
HOSTILE = '<img src=x onerror="window.__pwned=1">.txt'


def wait_for(predicate, timeout=10.0, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


@pytest.fixture(scope="module")
def runner(tmp_path_factory):
    r = Runner(tmp_path_factory.mktemp("drop-pages"))
    yield r
    r.close()


@pytest.fixture(scope="module")
def server(runner):
    status = runner.value("drop_start", {"port": free_port_base()})
    return status


@pytest.fixture(scope="module")
def offered(runner, tmp_path_factory):
    folder = tmp_path_factory.mktemp("offered")
    sizes = {"vide.txt": 0, "petit.txt": 500, "moyen.bin": 1536, "video.mp4": 5 * 1024 * 1024,
             "archive.iso": 3 * 1024 ** 3, HOSTILE: 10}
    for name, size in sizes.items():
        with open(folder / name, "wb") as f:
            f.truncate(size)
    runner.value("drop_set_files", {"paths": [str(folder / name) for name in sizes]})
    return sizes


@pytest.fixture(scope="module")
def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=390,844",
                     "--disable-dev-shm-usage", "--no-first-run", "--password-store=basic"]:
        options.add_argument(argument)
    options.add_experimental_option("mobileEmulation", {"deviceMetrics": {"width": 390, "height": 844, "pixelRatio": 3}})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(30)
    yield driver
    driver.quit()


def shot(browser, name):
    if SHOTS:
        Path(SHOTS).mkdir(parents=True, exist_ok=True)
        browser.save_screenshot(str(Path(SHOTS) / f"{name}.png"))


def test_the_pin_form_leads_to_the_phone_page(browser, server, offered):
    browser.get(f"http://127.0.0.1:{server['port']}/")
    assert browser.title == "Code PIN requis - Velmarix Drop"
    field = browser.find_element(By.NAME, "pin")
    assert field.get_attribute("maxlength") == "10"
    shot(browser, "pin-page")
    field.send_keys(server["pin"])
    browser.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
    wait_for(lambda: browser.title == "Velmarix Drop — Pont PC ↔ Mobile", what="the phone page")
    assert browser.current_url.endswith(f"/?pin={server['pin']}")
    assert browser.find_element(By.CSS_SELECTOR, ".pill").text == "Connecté"


def test_offered_files_show_their_names_as_text_and_their_sizes(browser, offered):
    wait_for(lambda: len(browser.find_elements(By.CSS_SELECTOR, "#dlList .file-row")) == len(offered), what="rows")
    rows = browser.execute_script("""return Array.from(document.querySelectorAll('#dlList .file-row')).map(row => [
        row.querySelector('.file-name').textContent, row.querySelector('.file-size').textContent,
        row.querySelector('a.btn').textContent, row.querySelector('a.btn').getAttribute('href')])""")
    assert {name: size for name, size, _, _ in rows} == {
        "vide.txt": "0 o", "petit.txt": "500 o", "moyen.bin": "1.5 Ko", "video.mp4": "5.0 Mo", "archive.iso": "3.0 Go",
        HOSTILE: "10 o"}
    pin = browser.current_url.rsplit("=", 1)[1]
    assert [(link, href) for _, _, link, href in rows][:2] == [("⬇ Enregistrer", f"/download/1?pin={pin}"),
                                                               ("⬇ Enregistrer", f"/download/2?pin={pin}")]
    assert browser.find_elements(By.CSS_SELECTOR, "#dlList img") == []
    assert browser.execute_script("return window.__pwned") is None
    # Nothing leaves the phone's window: no row is wider than the page.
    assert browser.execute_script("return document.documentElement.scrollWidth") <= 390
    shot(browser, "phone-page")


def test_uploading_two_files(browser, runner, tmp_path):
    first, second = tmp_path / "photo 1.jpg", tmp_path / "notes é.txt"
    first.write_bytes(b"\xff\xd8" + b"j" * 3000)
    second.write_bytes("texte é".encode())
    browser.execute_script("document.getElementById('upInput').hidden = false")
    browser.find_element(By.ID, "upInput").send_keys(f"{first}\n{second}")
    status = browser.find_element(By.ID, "upStatus")
    wait_for(lambda: status.text == "✅ 2 / 2 fichier(s) reçu(s) sur votre ordinateur !", what="the upload status")
    assert (runner.inbox / "photo 1.jpg").read_bytes() == first.read_bytes()
    assert (runner.inbox / "notes é.txt").read_bytes() == second.read_bytes()
    names = [f["name"] for f in runner.value("drop_status")["receivedFiles"]]
    assert names[:2] == ["notes é.txt", "photo 1.jpg"]
    assert browser.execute_script("return document.getElementById('upInput').value") == ""


def test_the_note_travels_both_ways(browser, runner):
    box = browser.find_element(By.ID, "noteBox")
    box.send_keys("https://exemple.fr/é")
    browser.find_element(By.ID, "sendNoteBtn").click()
    wait_for(lambda: browser.find_element(By.ID, "noteSt").text == "✅ Texte envoyé sur l’ordinateur !", what="sent")
    assert runner.value("drop_status")["sharedNote"] == "https://exemple.fr/é"

    browser.execute_script("document.activeElement.blur()")
    runner.value("drop_set_note", {"note": "depuis le PC"})
    wait_for(lambda: box.get_attribute("value") == "depuis le PC", timeout=6, what="the computer's note")

    # While the field has the focus, or holds unsent edits, the computer's note does not replace it.
    box.click()
    runner.value("drop_set_note", {"note": "ignoré pendant la saisie"})
    time.sleep(3)
    assert box.get_attribute("value") == "depuis le PC"
    box.send_keys(" et plus")
    browser.execute_script("document.activeElement.blur()")
    time.sleep(3)
    assert box.get_attribute("value") == "depuis le PC et plus"
    browser.execute_script("arguments[0].scrollIntoView()", box)
    shot(browser, "note")
