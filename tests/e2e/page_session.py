"""What an end-to-end file does on the page of a running program: scripted dialog answers, clicks,
typing into fields, reading texts and awaiting a toast."""
import json


class PageSession:
    def __init__(self, app, home, answer_kinds):
        self.app = app
        self.home = home
        self.answers = {kind: [] for kind in answer_kinds}

    def answer(self, kind, value):
        self.answers[kind].append(value)
        self.app.set_dialog_answers(self.answers)

    def click(self, selector):
        self.app.js("document.querySelector(arguments[0]).click()", selector)

    def text(self, selector):
        return self.app.js("return document.querySelector(arguments[0])?.textContent ?? null", selector)

    def type(self, selector, value):
        self.app.js("""const input = document.querySelector(arguments[0]);
            input.value = arguments[1];
            input.dispatchEvent(new Event('input', { bubbles: true }));""", selector, value)

    def toast(self, text):
        try:
            self.app.wait_for(f"document.getElementById('voneToast').textContent === {json.dumps(text)}")
        except AssertionError:
            raise AssertionError(f"the toast says {self.text('#voneToast')!r}, not {text!r}") from None
        self.app.js("document.getElementById('voneToast').textContent = ''")
