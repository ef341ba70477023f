"""The clipboard commands, which run on the UI thread of the real program."""


def test_copied_text_is_read_back_and_the_empty_text_empties_the_clipboard(app):
    assert app.invoke("sys_copy_text", {"text": "Bonjour « tout » le monde\n✓"}) == {"ok": True, "value": True}
    assert app.invoke("sys_read_clipboard") == {"ok": True, "value": "Bonjour « tout » le monde\n✓"}
    assert app.invoke("sys_copy_text", {"text": ""}) == {"ok": True, "value": True}
    assert app.invoke("sys_read_clipboard") == {"ok": True, "value": ""}


def test_copy_keeps_its_place_among_the_other_commands(app):
    # Queued together, the store write, the copy and the read answer in the order they were sent.
    results = app.call_bridge("""(async () => {
        const ipc = window.__VONE_IPC__;
        const calls = [ipc.invoke('store_set', {key: 'e2e_order', value: 1}),
                       ipc.invoke('sys_copy_text', {text: 'ordre'}),
                       ipc.invoke('sys_read_clipboard', {}),
                       ipc.invoke('store_get', {key: 'e2e_order', fallback: null})];
        return await Promise.all(calls);
    })()""")
    assert results == {"ok": True, "value": [True, True, "ordre", 1]}
