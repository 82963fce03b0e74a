// The file-manager integration section: the Finder Quick Action on macOS,
// the Explorer context menu on Windows. Elsewhere the program offers none,
// so the section is left out rather than claiming one.
import { invoke } from '../bridge.js';
import { showToast } from '../core/toast.js';
import { settingsStore } from './store.js';

export function integrationSectionMarkup(platform) {
  if (platform === 'macos') {
    return `<section class="settings-section">
      <h2 class="settings-section-title">Finder Integration</h2>
      <p class="panel-subtitle">Right-click files in Finder to send them to Files.</p>
      <div class="settings-card">
        <div class="settings-row"><span class="settings-label">Quick Action status</span><span id="finder-action-status" class="text-muted">Checking…</span></div>
        <div class="settings-row"><span></span><button id="finder-action-btn" class="btn-primary" type="button" disabled onclick="toggleFinderAction()">Loading…</button></div>
      </div>
    </section>`;
  }
  if (platform === 'windows') {
    return `<section class="settings-section">
      <h2 class="settings-section-title">Explorer Integration</h2>
      <p class="panel-subtitle">Right-click files in Explorer to send them to Files.</p>
      <div class="settings-card">
        <div class="settings-row"><span class="settings-label">Context menu</span><span class="text-success">Installed with app</span></div>
      </div>
    </section>`;
  }
  return '';
}

// Only where the Finder rows exist (macOS).
export async function checkFinderStatus() {
  const status = document.getElementById('finder-action-status');
  const button = document.getElementById('finder-action-btn');
  if (!status || !button) return;
  try {
    const installed = (await invoke('check_finder_action_installed', {})) === true;
    settingsStore.set({ finderActionInstalled: installed });
    status.textContent = installed ? 'Installed' : 'Not installed';
    status.className = installed ? 'text-success' : 'text-muted';
    button.textContent = installed ? 'Uninstall Quick Action' : 'Install Quick Action';
    button.className = installed ? 'btn-secondary' : 'btn-primary';
  } catch {
    status.textContent = 'Error checking status';
    status.className = 'text-danger';
    button.textContent = 'Install Quick Action';
  }
  button.disabled = false;
}

export async function toggleFinderAction() {
  const button = document.getElementById('finder-action-btn');
  if (button) button.disabled = true;
  const installed = settingsStore.get().finderActionInstalled === true;
  try {
    if (installed) {
      await invoke('uninstall_finder_action', {});
      showToast('Finder Quick Action uninstalled', 'success');
    } else {
      await invoke('install_finder_action', {});
      showToast('Finder Quick Action installed — right-click any file in Finder!', 'success');
    }
  } catch (e) {
    showToast(`Failed: ${typeof e === 'string' ? e : e?.message ?? ''}`, 'error');
  }
  await checkFinderStatus();
}
