"""Pages with the real program and the stand-in: a new page written in
Markdown (a formula and a code block) is saved by itself, and after a quit
and a relaunch it is there as typed; screenshots of the rich editor with a
formula, a table and code in both themes."""
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import quit_from_tray, wait_until
from screens import both_themes, click, sign_in

TYPED = ("The orbit period is $T = 2\\pi\\sqrt{a^3/\\mu}$.\n\n"
         "| Body | a (km) |\n| --- | --- |\n| ISS | 6771 |\n\n"
         "```python\ndef period(a, mu):\n    return 2 * math.pi * math.sqrt(a ** 3 / mu)\n```")


def text_of(p, selector):
    return p.execute("const el = document.querySelector(arguments[0]); return el ? el.textContent : null", selector)


def open_pages(p):
    def shown():
        if p.execute("return !document.getElementById('pg-list')"):
            p.execute("window.switchPanel('pages')")
        return p.execute("return document.querySelectorAll('#pg-list [data-pg-open]').length") > 0
    wait_until(shown, 15, interval=0.2, message="the page list")


def stored_page(p, title):
    listed = p.invoke("pages_request", {"args": {"method": "GET", "path": "/app/pages?sort=updated&limit=500"}})["json"]
    match = [x for x in listed["pages"] if x["title"] == title]
    assert match, listed
    return p.invoke("pages_request", {"args": {"method": "GET", "path": "/app/pages/" + match[0]["id"]}})["json"]["page"]


def test_a_page_typed_in_markdown_survives_a_restart(desktop, keyring):
    p = desktop.launch()
    sign_in(p)
    open_pages(p)
    click(p, ".pg-new-btn")
    wait_until(lambda: p.execute("return document.activeElement && document.activeElement.id") == "pg-title", 10,
               message="the new page's title input")
    title = p.driver.find_element(By.ID, "pg-title")
    title.send_keys("\ue009a")  # Ctrl+A: the title is selected already; type over it
    title.send_keys("Orbit notes")
    wait_until(lambda: p.execute("return document.getElementById('pg-slug').value") == "orbit-notes", 5,
               message="the slug to follow the title")
    click(p, ".pg-raw-btn")
    area = p.driver.find_element(By.ID, "pg-content")
    # The driver types a line break only as the Enter key.
    area.send_keys(TYPED.replace("\n", Keys.ENTER))
    wait_until(lambda: text_of(p, "#pg-savestate") == "Saved" and stored_page(p, "Orbit notes")["content"] == TYPED,
               15, interval=0.3, message="the typed page to be saved")
    assert stored_page(p, "Orbit notes")["slug"] == "orbit-notes"
    quit_from_tray(desktop, p)

    again = desktop.launch()
    wait_until(lambda: again.execute("return getComputedStyle(document.getElementById('app-screen')).display") == "block",
               15, message="the app screen after the restart")

    def open_page(program):
        open_pages(program)
        page_id = program.execute(
            "const el = [...document.querySelectorAll('#pg-list [data-pg-open]')]"
            ".find((e) => e.textContent.includes('Orbit notes')); return el ? el.dataset.pgOpen : null")
        assert page_id, text_of(program, "#pg-list")
        click(program, '[data-pg-open="%s"]' % page_id)
        wait_until(lambda: program.execute("return document.querySelector('#pg-crepe-mount .katex') !== null"
                                           " && document.querySelector('#pg-crepe-mount .cm-editor') !== null"
                                           " && document.querySelector('#pg-crepe-mount td') !== null"),
                   20, message="the rich editor with the formula, table and code")

    open_page(again)
    assert again.execute("return document.getElementById('pg-title').value") == "Orbit notes"
    assert again.execute("return document.getElementById('pg-content').value") == TYPED
    assert "6771" in text_of(again, "#pg-crepe-mount")
    assert "def period" in text_of(again, "#pg-crepe-mount .cm-editor")
    both_themes(again, "pages-editor", show=open_page)
    # Opening and showing the page changed nothing on the service.
    assert stored_page(again, "Orbit notes")["content"] == TYPED
