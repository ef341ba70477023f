"""The LAN media server's web player page in a headless browser the size of a phone (390×844):
filters, search, the empty message, size labels, the player with its TV-compatible switch, and a
folder named like a script tag that must stay text."""
import os
import time
from pathlib import Path

import pytest
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

from drop_harness import Runner

SHOTS = os.environ.get("VONE_LAN_SCREENSHOTS")
# A file name cannot hold "/", so no name can write "</script>"; "<!--<script>" is what a name can do to
# a script element: written raw it would make the page's own closing tag part of the script's text.
HOSTILE_FOLDER = "<!--<script>window.__pwned=1"
HOSTILE_NAME = '<img src=x onerror="window.__pwned=2">.mp3'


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
    r = Runner(tmp_path_factory.mktemp("lan-page"))
    yield r
    r.close()


@pytest.fixture(scope="module")
def server(runner, tmp_path_factory):
    shared = tmp_path_factory.mktemp("shared") / HOSTILE_FOLDER
    shared.mkdir()
    sizes = {"Vacances en famille.mp4": 2_500_000_000, "Concert.flac": 15_500_000, "petit.mp3": 1536,
             HOSTILE_NAME: 10, "Plage.jpg": 0}
    for name, size in sizes.items():
        with open(shared / name, "wb") as f:
            f.truncate(size)
    status = runner.value("lan_media_start", {"folders": [str(shared)], "port": 0, "name": "Salon <b>"})
    yield status
    runner.value("lan_media_stop")


@pytest.fixture(scope="module")
def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=390,844",
                     "--disable-dev-shm-usage", "--no-first-run", "--password-store=basic",
                     "--autoplay-policy=no-user-gesture-required", "--mute-audio"]:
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


def cards(browser):
    return browser.execute_script("""return Array.from(document.querySelectorAll('#grid .card')).map(card => [
        card.querySelector('.name').textContent, card.querySelector('.meta').textContent])""")


def test_the_page_lists_every_item_with_its_size(browser, server):
    browser.get(f"http://127.0.0.1:{server['port']}/")
    assert browser.title == "Salon <b> — Lecteur Réseau"
    assert browser.find_element(By.TAG_NAME, "h1").text == "📺 Salon <b>"
    assert dict(cards(browser)) == {
        "Concert.flac": "FLAC · 15.5 Mo", HOSTILE_NAME: "MP3 · 0 Ko", "petit.mp3": "MP3 · 2 Ko",
        "Plage.jpg": "JPG · 0 Ko", "Vacances en famille.mp4": "MP4 · 2.50 Go"}
    # The hostile folder and name stay text: nothing of theirs ran, no element came from them.
    assert browser.execute_script("return window.__pwned") is None
    assert browser.find_elements(By.CSS_SELECTOR, "#grid .name img") == []
    assert browser.execute_script("return ITEMS.every(item => !('path' in item))")
    assert browser.execute_script("return ITEMS[0].folder") == HOSTILE_FOLDER
    assert browser.execute_script("return document.documentElement.scrollWidth") <= 390
    photo = browser.find_element(By.CSS_SELECTOR, "#grid .card .thumb img")
    assert photo.get_attribute("loading") == "lazy"
    shot(browser, "lan-page-phone")


def test_filters_and_search(browser, server):
    def tab(label):
        next(b for b in browser.find_elements(By.CSS_SELECTOR, ".tab") if b.text == label).click()

    tab("🎵 Musiques")
    assert sorted(name for name, _ in cards(browser)) == sorted(["Concert.flac", HOSTILE_NAME, "petit.mp3"])
    tab("🖼️ Photos")
    assert [name for name, _ in cards(browser)] == ["Plage.jpg"]
    tab("🎬 Vidéos")
    assert [name for name, _ in cards(browser)] == ["Vacances en famille.mp4"]
    tab("Tout")
    search = browser.find_element(By.ID, "search")
    search.send_keys("CONCERT")
    assert [name for name, _ in cards(browser)] == ["Concert.flac"]
    assert not browser.find_element(By.ID, "empty").is_displayed()
    search.send_keys("introuvable")
    assert cards(browser) == []
    empty = browser.find_element(By.ID, "empty")
    assert empty.is_displayed() and empty.text == "Aucun média trouvé."
    shot(browser, "lan-page-empty")
    search.clear()
    browser.execute_script("document.getElementById('search').dispatchEvent(new Event('input'))")
    assert len(cards(browser)) == 5


def test_the_player_opens_switches_and_closes(browser, server):
    def open_card(name):
        next(c for c in browser.find_elements(By.CSS_SELECTOR, "#grid .card")
             if c.find_element(By.CSS_SELECTOR, ".name").text == name).click()

    open_card("Vacances en famille.mp4")
    player = browser.find_element(By.ID, "player")
    assert player.is_displayed()
    assert browser.find_element(By.ID, "player-name").text == "Vacances en famille.mp4"
    video = browser.find_element(By.CSS_SELECTOR, "#stage video")
    assert video.get_attribute("src").endswith("/media/5")
    assert browser.execute_script("const v = document.querySelector('#stage video'); return [v.controls, v.autoplay, v.playsInline]") == [True, True, True]
    assert browser.find_element(By.ID, "download").get_attribute("href").endswith("/media/5")
    compat = browser.find_element(By.ID, "compat")
    assert compat.is_displayed() and compat.text == "🔧 Mode compatible TV"
    shot(browser, "lan-page-player")
    compat.click()
    assert browser.find_element(By.CSS_SELECTOR, "#stage video").get_attribute("src").endswith("/transcode/5")
    browser.find_element(By.ID, "close").click()
    assert not player.is_displayed()
    assert browser.find_elements(By.CSS_SELECTOR, "#stage *") == []

    open_card("petit.mp3")
    assert not browser.find_element(By.ID, "compat").is_displayed()
    audio = browser.find_element(By.CSS_SELECTOR, "#stage audio")
    assert audio.get_attribute("src").endswith("/media/3")
    browser.find_element(By.ID, "close").click()
    open_card("Plage.jpg")
    assert browser.find_element(By.CSS_SELECTOR, "#stage img").get_attribute("src").endswith("/media/4")
    browser.find_element(By.ID, "close").click()
