"""The office commands through velmarix-invoke, their packages checked by other programs' readers:
python-docx and openpyxl open what we write, Python's zipfile checks the archive's layout, and
xmllint checks that every part is well-formed."""

import json
import os
import shutil
import stat
import subprocess
import tempfile
import zipfile
from pathlib import Path

import docx
import openpyxl
import pytest

INVOKE = os.environ["VELMARIX_INVOKE"]
FIXTURES = Path(__file__).parent / "fixtures"


@pytest.fixture()
def home(tmp_path):
    (tmp_path / "config").mkdir()
    return tmp_path


def invoke(home, name, args, extra_env=None):
    env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / "config"))
    env.update(extra_env or {})
    run = subprocess.run([INVOKE, name, json.dumps(args)], capture_output=True, text=True, env=env, timeout=60)
    return json.loads(run.stdout)


def recents(home):
    return invoke(home, "fs_get_recents", {})["value"]


def check_archive(path, expected_names):
    """Entry order, Deflate, the 1980-01-01 date, mode 0100644, no extra field; every part well-formed."""
    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
        assert [i.filename for i in infos] == expected_names
        for info in infos:
            assert info.compress_type == zipfile.ZIP_DEFLATED
            assert info.date_time == (1980, 1, 1, 0, 0, 0)
            assert info.external_attr >> 16 == 0o100644
            assert info.extra == b""
            data = archive.read(info)
            lint = subprocess.run(["xmllint", "--noout", "-"], input=data, capture_output=True)
            assert lint.returncode == 0, (info.filename, lint.stderr)
        return {i.filename: archive.read(i) for i in infos}


DOCX_ENTRIES = ["[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels", "word/styles.xml",
                "word/document.xml"]


def test_docx_written_is_read_by_python_docx(home):
    path = home / "lettre.docx"
    blocks = [
        ["h1", "Titre"],
        {"kind": "h2", "text": "Sous-titre", "font": " Georgia "},
        {"kind": "li", "text": "a < b & \"c\" l'été"},
        {"kind": "p", "text": "ligne\u0001 avec\tun contrôle", "font": "   "},
        {"kind": "H1", "text": "pas un titre", "unknown": 1},
    ]
    reply = invoke(home, "engine_write_docx", {"filePath": str(path), "blocks": blocks})
    assert reply["ok"], reply
    assert reply["value"] == path.stat().st_size
    parts = check_archive(path, DOCX_ENTRIES)
    assert [len(parts[n]) for n in DOCX_ENTRIES[:4]] == [570, 302, 287, 608]

    document = docx.Document(str(path))
    paragraphs = [(p.style.name if p.style else None, p.text, [r.font.name for r in p.runs])
                  for p in document.paragraphs]
    assert paragraphs == [
        ("Heading 1", "Titre", [None]),
        ("Heading 2", "Sous-titre", ["Georgia"]),
        (None, "\u2022 a < b & \"c\" l'été", [None]),
        (None, "ligne avec\tun contrôle", [None]),
        (None, "pas un titre", [None]),
    ]
    section = document.sections[0]
    assert (round(section.page_width.mm), round(section.page_height.mm)) == (210, 297)

    head = recents(home)[0]
    assert (head["path"], head["name"], head["size"]) == (str(path), "lettre.docx", reply["value"])

    read = invoke(home, "engine_read_docx", {"filePath": str(path)})["value"]
    assert list(read) == ["title", "html", "fonts", "paragraph_count", "word_count", "elapsed_ms"]
    assert read["html"] == ("<h1>Titre</h1>\n"
                            "<h2 style=\"font-family:'Georgia', sans-serif;\">Sous-titre</h2>\n"
                            "<p>\u2022 a &lt; b &amp; &quot;c&quot; l'été</p>\n"
                            "<p>ligne avec\tun contrôle</p>\n"
                            "<p>pas un titre</p>\n")
    assert (read["title"], read["fonts"], read["paragraph_count"]) == ("lettre", ["Georgia"], 5)


def test_docx_empty_list_and_rejections(home):
    path = home / "vide.docx"
    assert invoke(home, "engine_write_docx", {"filePath": str(path), "blocks": []})["ok"]
    assert docx.Document(str(path)).paragraphs == []
    cases = [
        ({"kind": "p", "text": "x", "font": None}, "invalid type: null, expected a string"),
        (["p"], "invalid length 1, expected struct DocxBlock with 3 elements"),
        (["p", "x", "", "extra"], "invalid length 4, expected 3 elements in sequence"),
        ("p", "invalid type: string \"p\", expected struct DocxBlock"),
    ]
    for block, reason in cases:
        target = home / "rejected.docx"
        reply = invoke(home, "engine_write_docx", {"filePath": str(target), "blocks": [["p", "ok"], block]})
        assert reply == {"ok": False, "error": f"invalid args `blocks` for command `engine_write_docx`: {reason}"}
        assert not target.exists()
    assert [r["name"] for r in recents(home)] == ["vide.docx"]


def test_failed_write_keeps_file_and_recents(home):
    target = home / "garde.docx"
    target.write_bytes(b"old contents")
    target.chmod(0o640)
    link = home / "lien.docx"
    link.symlink_to(target.name)
    assert invoke(home, "engine_write_docx", {"filePath": str(link), "blocks": [["p", "x"]]})["ok"]
    assert link.is_symlink() and zipfile.is_zipfile(target)
    assert stat.S_IMODE(target.stat().st_mode) == 0o640
    assert sorted(p.name for p in home.iterdir()) == ["config", "garde.docx", "lien.docx"]

    before = recents(home)
    reply = invoke(home, "engine_write_docx", {"filePath": "/dev/full", "blocks": [["p", "x"]]})
    assert reply == {"ok": False, "error": "No space left on device (os error 28)"}
    assert recents(home) == before


def test_read_of_missing_file_still_enters_recents(home):
    missing = home / "absent" / "notes.docx"
    reply = invoke(home, "engine_read_docx", {"filePath": str(missing) + "/"})
    assert reply == {"ok": False, "error": "Ouverture .docx impossible : No such file or directory (os error 2)"}
    head = recents(home)[0]
    assert (head["path"], head["name"], head["size"]) == (str(missing) + "/", "notes.docx", 0)
