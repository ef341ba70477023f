"""The calendar and address-book exports of the front end, read back by independent readers:
python3-icalendar for the .ics, python3-vobject for the .vcf and the csv module for the .csv."""
import csv
import datetime
import io
import json
import shutil
import subprocess
from pathlib import Path

import icalendar
import pytest
import vobject

HERE = Path(__file__).resolve().parent

EVENTS = [
    {"id": "ev_1", "title": "Dentiste, Dr Léa", "date": "2026-12-13", "time": "10:00", "color": "#2563eb"},
    {"id": "ev_2", "title": "Réveillon 🎉", "date": "2026-12-31", "time": "21:30", "color": "#dc2626"},
    {"id": "ev_3", "title": "Toute la journée", "date": "2027-01-01", "time": "", "color": "#059669"},
]
CONTACTS = [
    {"id": "ct_3", "name": "Hélène Müller", "email": "helene@exemple.fr", "phone": "+33 6 12 34 56 78",
     "company": "Café Crème", "notes": "rue des Lilas\n69000 Lyon"},
    {"id": "ct_2", "name": 'Jean "Jeannot" Dupont', "email": "", "phone": "=1+2", "company": "A;B",
     "notes": 'dit "bonjour"\r\nà tous'},
    {"id": "ct_1", "name": "Zoé", "email": "zoe@exemple.fr", "phone": "", "company": "", "notes": ""},
]


@pytest.fixture(scope="module")
def exports():
    node = shutil.which("node")
    if node is None:
        pytest.fail("node is needed to run the front end's exports")
    fixture = json.dumps({"events": EVENTS, "contacts": CONTACTS})
    done = subprocess.run([node, str(HERE / "agenda_exports.mjs")], input=fixture.encode(), capture_output=True,
                          timeout=60, check=True)
    return json.loads(done.stdout)


def test_icalendar_reader_finds_the_same_events(exports):
    calendar = icalendar.Calendar.from_ical(exports["ics"])
    found = [(str(event["SUMMARY"]), event.decoded("DTSTART")) for event in calendar.walk("VEVENT")]
    assert found == [
        ("Dentiste, Dr Léa", datetime.datetime(2026, 12, 13, 10, 0)),
        ("Réveillon 🎉", datetime.datetime(2026, 12, 31, 21, 30)),
        ("Toute la journée", datetime.date(2027, 1, 1)),
    ]


def test_vcard_reader_finds_the_same_contacts(exports):
    cards = list(vobject.readComponents(exports["vcf"]))
    found = [(card.fn.value, card.email.value, card.tel.value, card.org.value) for card in cards]
    assert found == [
        ("Hélène Müller", "helene@exemple.fr", "+33 6 12 34 56 78", ["Café Crème"]),
        # A ";" in a company is written as it is: a vCard reader sees two parts of the organisation.
        ('Jean "Jeannot" Dupont', "", "=1+2", ["A", "B"]),
        ("Zoé", "zoe@exemple.fr", "", [""]),
    ]
    assert all(card.version.value == "3.0" for card in cards)


def test_csv_reader_gets_the_five_values_back(exports):
    text = exports["csv"]
    assert not text.startswith("\ufeff") and not text.endswith("\n")
    rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=";"))
    assert rows[0] == ["Nom", "E-mail", "Téléphone", "Société", "Notes"]
    assert rows[1:] == [[c["name"], c["email"], c["phone"], c["company"], c["notes"]] for c in CONTACTS]
