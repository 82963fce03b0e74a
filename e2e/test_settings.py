"""Settings and the theme with the real program and the stand-in service: a
custom palette and a font chosen in Settings are saved to the account, and
after Quit and a new launch the first paint already has them (painted from
local storage before the page's script runs). Screenshots of Settings and
of the theme editor in the dark, light and a custom palette."""
import json

from selenium.webdriver.common.keys import Keys

from harness import quit_from_tray, wait_until
from screens import THEMES, both_themes, click, keep_screenshot, sign_in
from signin_helpers import saved_local_storage

# A coherent custom palette: the five colours the editor shows.
PALETTE = {"--bg-primary": "#1d1a2b", "--bg-secondary": "#27233a", "--text-primary": "#f3efff",
           "--accent": "#a98bff", "--border": "#3a3452"}
RGB = {name: tuple(int(value[i:i + 2], 16) for i in (1, 3, 5)) for name, value in PALETTE.items()}


def open_settings(program):
    click(program, "#settings-btn")
    # The presets have come from the service when the menu lists them.
    wait_until(lambda: program.execute("return !!document.querySelector('#cv-dt-preset option[value=midnight]')"),
               10, message="the service's presets in the menu")


def show_theme_editor(program):
    open_settings(program)
    program.execute("document.getElementById('cv-theme-section').scrollIntoView({block: 'start'})")


def open_texting_setup(program):
    open_settings(program)
    wait_until(lambda: program.execute("return !document.getElementById('phone-section').classList.contains('hidden')"),
               10, message="the phone card")
    program.execute("document.querySelector('#phone-card-body .btn-primary').click()")
    wait_until(lambda: program.execute("return !!document.getElementById('cvn-tset-phone')"), 5, message="the set-up dialog")


def set_colour(program, variable, value):
    # A colour input takes no typing through WebDriver: set it as the picker does.
    program.execute("""
      const input = document.getElementById('cv-dt-' + arguments[0].slice(2));
      input.value = arguments[1];
      input.dispatchEvent(new Event('input', {bubbles: true}));""", variable, value)


def theme_posts(desktop):
    return [json.loads(r["body"]) for r in desktop.service_requests()
            if r["path"] == "/app/settings/theme" and r["method"] == "POST"]


def painted(program):
    return program.execute("""
      const root = document.documentElement, css = getComputedStyle(root);
      return {theme: root.dataset.theme, bg: css.getPropertyValue('--bg').trim(),
              font: css.getPropertyValue('--app-font').trim(), body: getComputedStyle(document.body).backgroundColor,
              fontSheet: !!document.getElementById('cv-base-font')};""")


def test_a_custom_theme_and_font_are_saved_and_painted_first_at_the_next_launch(desktop, keyring):
    p = desktop.launch()
    sign_in(p)
    for theme, shot in both_themes(p, "settings", show=open_settings).items():
        width, height, pixel = shot
        assert pixel(width - 3, height - 3) == THEMES[theme], "settings corner in the %s theme" % theme
    both_themes(p, "theme-editor", show=show_theme_editor)
    both_themes(p, "shortcuts", show=lambda program: click(program, "button[title='Keyboard Shortcuts']"))
    both_themes(p, "texting-setup", show=open_texting_setup)
    click(p, "#cvn-tset-overlay [data-tset-action=dismiss]")

    # A custom palette from the five colours, and a font from the list box.
    show_theme_editor(p)
    for variable, value in PALETTE.items():
        set_colour(p, variable, value)
    assert p.execute("return document.getElementById('cv-dt-preset').value") == "custom"
    click(p, "#cv-dtfont-btn")
    wait_until(lambda: p.execute("return document.activeElement.id") == "cv-dtfont-search", 5, message="the font search")
    search = p.driver.switch_to.active_element
    search.send_keys("lora")
    wait_until(lambda: p.execute("return [...document.querySelectorAll('.cv-dtfont-item')].map((e) => e.textContent)") == ["Lora"],
               5, message="the list filtered to Lora")
    search.send_keys(Keys.ENTER)
    wait_until(lambda: p.execute("return document.getElementById('cv-dtfont-label').textContent") == "Lora",
               5, message="Lora picked")
    click(p, "#cv-theme-section .settings-actions .btn-primary")
    posts = wait_until(lambda: theme_posts(desktop), 10, message="the theme saved to the account")
    saved = posts[-1]
    assert saved["preset"] == "custom" and saved["base_font"] == "lora", saved
    assert {k: saved["vars"][k] for k in PALETTE} == PALETTE, saved
    assert saved["vars"]["--accent-hover"] == "#9076d9", saved  # the accent 15 % towards black
    p.execute("window.scrollTo(0, 0); document.getElementById('cv-theme-section').scrollIntoView({block: 'start'})")
    keep_screenshot(p, "theme-editor-custom", lambda shot: shot[2](shot[0] - 3, shot[1] - 3) == RGB["--bg-primary"])

    wait_until(lambda: json.loads(saved_local_storage(desktop).get("cv_theme_config") or "{}").get("base_font") == "lora",
               10, message="the theme cache on disk")
    quit_from_tray(desktop, p)

    # The next launch: painted from the cache before the page's script ran
    # (only the pre-paint script asks for the font's face), and the service
    # still holds the same theme.
    again = desktop.launch()
    look = painted(again)
    # WebKit writes the family name back with double quotes.
    assert look["bg"] == PALETTE["--bg-primary"] and look["font"].replace('"', "'") == "'Lora', serif", look
    assert look["fontSheet"], "the font's face was not asked for before the script ran"
    wait_until(lambda: again.execute("return getComputedStyle(document.getElementById('app-screen')).display") == "block",
               15, message="the app screen after the restart")
    assert painted(again)["bg"] == PALETTE["--bg-primary"]
    shot = keep_screenshot(again, "app-custom-theme", lambda s: s[2](s[0] - 3, s[1] - 3) == RGB["--bg-primary"])
    assert shot[2](shot[0] - 3, shot[1] - 3) == RGB["--bg-primary"], "the relaunched window's corner"
    quit_from_tray(desktop, again)
