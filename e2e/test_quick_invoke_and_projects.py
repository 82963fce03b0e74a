"""Quick invoke from the system-wide shortcut with the window hidden, a
project started from a template handing over to its chat, and screenshots of
the search palette, the stash and a project in both themes (kept in
e2e/artifacts/screenshots)."""
import json

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import wait_until
from screens import THEMES, both_themes, click, colours_in, wait_screen
from signin_helpers import sign_in


def requests_to(desktop, method, path):
    return [r for r in desktop.service_requests() if r["method"] == method and r["path"] == path]


def shown(program, overlay_id):
    return program.execute("const el = document.getElementById(arguments[0]); return !!el && el.style.display === 'flex'",
                           overlay_id)


def wait_for(program, selector, timeout=10):
    try:
        return wait_until(lambda: program.execute("return !!document.querySelector(arguments[0])", selector), timeout,
                          message="%s on the page" % selector)
    except Exception:
        print("main content:", program.execute("return document.getElementById('main-content').innerHTML.slice(0, 2000)"))
        raise


def app_started(program):
    """After a reload: the app screen with its start-up panel, so a panel
    opened next is not replaced by the start-up one."""
    wait_screen(program, "app")
    wait_until(lambda: program.execute("return document.getElementById('main-content').children.length > 0"), 10,
               message="the start-up panel")


def test_quick_invoke_from_the_shortcut_and_a_project_from_a_template(desktop):
    p = desktop.launch()
    sign_in(desktop, p)

    # The window closed to the tray; the shortcut brings it back with the box.
    p.request_close()
    wait_until(lambda: p.x_window() is None, 10, message="the window to hide")
    desktop.xdotool("key", "ctrl+shift+c")
    wait_until(lambda: p.x_window() is not None, 10, message="the window to come back")
    wait_until(lambda: shown(p, "quick-invoke-overlay"), 10, message="the quick-invoke box")
    wait_until(lambda: p.execute("return document.activeElement && document.activeElement.id") == "quick-invoke-input",
               5, message="the focus in the box")
    p.driver.find_element(By.ID, "quick-invoke-input").send_keys("Water the plants on Friday" + Keys.ENTER)
    sent = wait_until(lambda: requests_to(desktop, "POST", "/bridge/inbox"), 10, message="the inbox submit")
    payload = json.loads(sent[0]["body"])
    assert (payload["selected_text"], payload["intent"], payload["tags"]) == (
        "Water the plants on Friday", "desktop-quick-task", ["desktop", "quick-task"]), payload
    wait_until(lambda: not shown(p, "quick-invoke-overlay"), 5, message="the box to close")
    wait_until(lambda: p.execute("return document.getElementById('quick-invoke-input').value") == "", 5,
               message="the box emptied after the submit's answer")

    # A project from a template: the composer's picker, the browse dialog,
    # the pre-flight, then the project agent's chat takes over.
    p.execute("switchPanel('quickChat')")
    wait_until(lambda: p.execute("const w = document.getElementById('qc-projtmpl-wrap'); return !!w && !w.classList.contains('hidden')"),
               10, message="the project-templates picker in the composer")
    click(p, "#qc-projtmpl-btn")
    click(p, "#qc-projtmpl-menu .qc-projtmpl-browse")
    wait_for(p, "#pjt-overlay .pjt-card")
    click(p, '#pjt-overlay .pjt-card[data-pjt-open="0:1"]')
    wait_for(p, "#pjt-prompt")
    click(p, "#pjt-overlay [data-pjt-start]")
    created = wait_until(lambda: requests_to(desktop, "POST", "/app/projects"), 10, message="the project created")
    assert json.loads(created[0]["body"])["name"] == "Mobile app"
    chats = wait_until(lambda: requests_to(desktop, "POST", "/app/quick-chat/conversations"), 10,
                       message="the project agent's conversation")
    conversation = json.loads(chats[0]["body"])
    assert conversation["agent_id"] == "project-creation" and conversation["title"] == "Template: Mobile app", conversation
    assert conversation["agent_context"]["prefill"]["templateId"] == "tpl-app", conversation
    wait_until(lambda: not p.execute("return !!document.getElementById('pjt-overlay')"), 5, message="the dialog to close")
    # The chat shows with the starter prompt sent to that conversation.
    assert p.execute("return !!document.getElementById('qc-chat')"), "the chat panel is not shown"
    sends = wait_until(lambda: requests_to(desktop, "POST", "/app/quick-chat"), 10, message="the first message sent")
    first = json.loads(sends[0]["body"])
    assert "drink water" in json.dumps(first), first
    assert "conv-agent-" in json.dumps(first), first
    wait_until(lambda: "drink water" in p.execute("const m = document.getElementById('qc-messages'); return m ? m.textContent : ''"),
               10, message="the message in the chat")
    assert len(requests_to(desktop, "POST", "/app/projects")) == 1


def open_palette_with_results(p):
    app_started(p)
    p.execute("showOmnisearch()")
    wait_for(p, "#omnisearch-input")
    p.driver.find_element(By.ID, "omnisearch-input").send_keys("a")
    wait_for(p, "#omnisearch-list .omnisearch-item")
    p.driver.find_element(By.ID, "omnisearch-input").send_keys(Keys.ARROW_DOWN)


def open_stash(p):
    app_started(p)
    p.execute("switchPanel('stash')")
    wait_for(p, "#st-root .st-item")


def open_project(p):
    app_started(p)
    p.execute("switchPanel('projects')")
    wait_for(p, "#projects-root .prj-card")
    p.execute("document.querySelector('#projects-root .prj-card').click()")
    wait_for(p, "#projects-root .prj-section")


def open_template_preflight(p):
    app_started(p)
    p.execute("switchPanel('quickChat')")
    wait_until(lambda: p.execute("const w = document.getElementById('qc-projtmpl-wrap'); return !!w && !w.classList.contains('hidden')"),
               10, message="the project-templates picker")
    p.execute("pjtOpenPreflight(0, 0)")
    wait_for(p, "#pjt-prompt")


def test_screenshots_of_the_palette_the_stash_and_a_project(desktop):
    p = desktop.launch()
    sign_in(desktop, p)
    # Two of the stand-in's tasks filed into the first project, for a fuller dashboard.
    projects = p.invoke("projects_request", {"args": {"method": "GET", "path": "/app/projects"}})["json"]["projects"]
    tasks = p.invoke("tasks_request", {"args": {"method": "GET", "path": "/app/tasks"}})["json"].get("tasks", [])
    for task in tasks[:2]:
        p.invoke("projects_request", {"args": {"method": "POST", "path": "/app/projects/assign",
                                               "body": {"itemType": "task", "itemId": task["id"], "projectId": projects[0]["id"]}}})
    for name, show in (("omnisearch", open_palette_with_results), ("stash", open_stash), ("project", open_project),
                       ("project-template", open_template_preflight)):
        shots = both_themes(p, name, show=show)
        for theme, shot in shots.items():
            width, height, pixel = shot
            assert pixel(width - 3, height - 3) == THEMES[theme] or name in ("omnisearch", "project-template"), (name, theme)
            assert len(colours_in(shot)) >= 8, "%s in the %s theme looks blank" % (name, theme)
