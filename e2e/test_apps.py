"""Connected apps and MCP servers with the real program and the stand-in:
an MCP server added by hand with a header, tested, its tools shown;
screenshots of the apps list and the MCP dialog in both themes."""
from harness import wait_until
from screens import both_themes, click, sign_in


def text_of(p, selector):
    return p.execute("const el = document.querySelector(arguments[0]); return el ? el.textContent : null", selector)


def open_panel(p, name, ready):
    def shown():
        if not text_of(p, ready):
            p.execute("window.switchPanel(arguments[0])", name)
        return text_of(p, ready) is not None
    wait_until(shown, 10, interval=0.2, message="the %s panel" % name)


def test_an_mcp_server_added_by_hand_is_tested_and_its_tools_shown(desktop):
    p = desktop.launch()
    sign_in(p)
    open_panel(p, "connectApps", ".toolkit-card")
    both_themes(p, "apps-list", show=lambda prog: open_panel(prog, "connectApps", ".toolkit-card"))

    open_panel(p, "mcpServers", "#mcp-list")
    p.execute("""
      document.getElementById('mcp-manual-name').value = "Ada's docs";
      document.getElementById('mcp-manual-url').value = 'https://docs.example.com/mcp';""")
    p.driver.find_element("css selector", "#mcp-manual-headers-fields input[data-mcp-part='name']").send_keys("Authorization")
    p.driver.find_element("css selector", "#mcp-manual-headers-fields input[data-mcp-part='value']").send_keys("Bearer sk-e2e")
    click(p, "#mcp-add-manual-btn")
    wait_until(lambda: "Ada's docs" in (text_of(p, "#mcp-list") or ""), 10, message="the server in the list")
    assert "Authorization" in text_of(p, "#mcp-list") and "sk-e2e" not in text_of(p, "#mcp-list")
    click(p, "[data-mcp-test]")
    wait_until(lambda: "● Connected" in (text_of(p, "#mcp-list") or ""), 10, message="the test to connect")

    def show_tools(prog):
        open_panel(prog, "mcpServers", "[data-mcp-tools]")
        click(prog, "[data-mcp-tools]")
        wait_until(lambda: "search_docs" in (text_of(prog, "#mcp-tools-body") or ""), 10, message="the tools")

    show_tools(p)
    assert text_of(p, "#mcp-tools-title") == "Ada's docs — tools"
    assert "query" in text_of(p, "#mcp-tools-body") and "required" in text_of(p, "#mcp-tools-body")
    both_themes(p, "mcp-tools", show=show_tools)
    log = p.log()
    assert "sk-e2e" not in log, "a header value reached the log"


def test_the_connected_app_return_reaches_the_running_program_under_both_schemes(desktop):
    """The browser ends connecting an app with the program's own link; the
    desktop hands it to a second launch, which hands it to the running one."""
    p = desktop.launch()
    sign_in(p)
    toolkit_loads = lambda: len([r for r in desktop.service_requests() if r["path"].startswith("/app/composio/toolkits")])
    for scheme in ("corvane", "brindlefox"):
        p.execute("document.querySelectorAll('#notif-container .notif').forEach((t) => t.remove())")
        before = toolkit_loads()
        code, err = desktop.second_launch(["%s://composio/connected?toolkit=notion" % scheme])
        assert code == 0, "the second launch ended with %s: %s" % (code, err[-2000:])
        wait_until(lambda: "notion connected successfully!" in (p.execute(
            "return [...document.querySelectorAll('#notif-container .notif-text')].map((e) => e.textContent).join('|')") or ""),
            10, message="the success toast for the %s:// link" % scheme)
        wait_until(lambda: toolkit_loads() > before, 10, message="the apps reloaded after the %s:// link" % scheme)
        toasts = p.execute("return [...document.querySelectorAll('#notif-container .notif-text')].map((e) => e.textContent)")
        assert toasts.count("notion connected successfully!") == 1, "toasts %s" % toasts
    assert [e["payload"] for e in p.events("deep-link://new-url")] == [
        ["corvane://composio/connected?toolkit=notion"], ["brindlefox://composio/connected?toolkit=notion"]]
