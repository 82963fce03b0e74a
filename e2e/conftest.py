"""The fixtures of the whole-program tests. A test asks for `desktop` (and
`keyring` when the session must outlive a run) and launches the program on
it:

    def test_something(desktop):
        p = desktop.launch()
        assert p.invoke("get_app_info")["platform"] == "linux"

Each part of the desktop is a fixture of its own, all on one `Desktop`
(harness.py), which ends every process and removes every folder when the
test is over; a failed test leaves its logs and screenshots in
e2e/artifacts/<test name>/.
"""
import os

import pytest

import harness

_reports = pytest.StashKey()


@pytest.hookimpl(tryfirst=True, hookwrapper=True)
def pytest_runtest_makereport(item, call):
    # Kept on the test so that its fixtures know at tear-down whether it failed.
    outcome = yield
    report = outcome.get_result()
    item.stash.setdefault(_reports, {})[report.when] = report


def _failed(request):
    return any(r.failed for r in request.node.stash.get(_reports, {}).values())


def pytest_sessionstart(session):
    for tool in (harness.PROGRAM, harness.FAKE_SERVICE):
        if not os.access(tool, os.X_OK):
            pytest.exit("missing %s: build the program first (cmake + ninja in %s)" % (tool, harness.BUILD), 1)


@pytest.fixture
def folders(request):
    """A home and XDG folders of the test's own, and the environment naming them."""
    d = harness.Desktop(request.node.name)
    yield d
    d.close(keep_logs=_failed(request))


@pytest.fixture
def x_display(folders):
    """A private X display (Xvfb, 1600x1000); DISPLAY in the desktop's environment."""
    folders.start_x()
    return folders.env["DISPLAY"]


@pytest.fixture
def session_bus(folders):
    """A private D-Bus session bus without service activation."""
    folders.start_bus()
    return folders.env["DBUS_SESSION_BUS_ADDRESS"]


@pytest.fixture
def keyring(folders, session_bus):
    """An unlocked gnome-keyring on the session bus (without it the program's
    protected store lives in memory only)."""
    folders.start_keyring()


@pytest.fixture
def fake_service(folders):
    """The stand-in service on 127.0.0.1; its URL is DESKTOP_BF_BASE_URL."""
    folders.start_service()
    return folders.service_url


@pytest.fixture
def bare_desktop(folders, x_display, session_bus, fake_service):
    """The desktop without a tray host: display, bus, stand-in service, a
    stand-in notification service and a stand-in web browser that records
    the links it is asked to open."""
    folders.start_notifications()
    folders.install_browser()
    return folders


@pytest.fixture
def desktop(bare_desktop):
    """The whole desktop: what `bare_desktop` has, and a stand-in panel that
    hosts tray icons (folders.tray_host, see status_notifier_host.py)."""
    bare_desktop.start_tray_host()
    return bare_desktop

