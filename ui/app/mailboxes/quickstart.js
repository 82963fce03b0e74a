// The quick-start dialog of a new (or any) inbox: attach a runbook, or hand
// an agent the starter prompt with the inbox's address and key.
import { escapeHtml as esc } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { pageState } from '../core/state.js';
import { mailboxesRequest } from '../core/proxy.js';
import { callHandler } from '../core/registry.js';
import { closeOverlay, openOverlay } from './overlay.js';
import { mailboxStore, encodeId, errorText } from './store.js';
import { CREATE_RUNBOOK, starterPrompt } from './rules.js';
import { attachRunbook, loadPanel, optionsMarkup } from './panel.js';

const close = () => closeOverlay('mbx-overlay');

// {id, address, apiKey, attach: {runbookId, name} | null}
export function openQuickStart({ id, address, apiKey, attach = null }) {
  const s = mailboxStore.get();
  const inbox = s.mailboxes.find((m) => String(m.id) === String(id));
  const withPicker = s.runbooksEnabled && id !== undefined && id !== null;
  const prompt = starterPrompt(address, pageState.appInfo?.base_url, apiKey ?? inbox?.api_key);
  const box = openOverlay('mbx-overlay', `<h3 class="mbx-title">Inbox ready — put it to work</h3>
    <div class="mbx-address">${esc(address)}</div>
    ${withPicker ? `<div class="mbx-qs-box" id="mbx-qs-picker"><div class="mbx-qs-head">Run a runbook automatically</div>
      <p class="mbx-hint">Play a runbook every time an email lands in this inbox — no agent required.</p>
      <div class="mbx-qs-row"><select id="mbx-qs-runbook-select" aria-label="Runbook">${optionsMarkup(inbox?.runbook?.id)}</select>
        <button type="button" class="btn-secondary btn-small" data-mbx-qs-attach>Attach</button></div></div>
      <p class="mbx-qs-attached hidden" id="mbx-qs-attached"></p>` : ''}
    <p class="mbx-hint">Or paste this starter prompt into your agent conversation to connect it to this inbox.</p>
    <textarea id="mbx-qs-prompt" readonly rows="10" aria-label="Starter prompt">${esc(prompt)}</textarea>
    <div class="mbx-dialog-actions"><button type="button" class="btn-secondary" data-mbx-qs-close>Got it</button>
      <button type="button" class="btn-primary" data-mbx-qs-copy>Copy prompt</button></div>`);

  box.addEventListener('click', async (e) => {
    const t = e.target;
    if (t.closest('[data-mbx-qs-close]')) close();
    else if (t.closest('[data-mbx-qs-copy]')) {
      const btn = t.closest('[data-mbx-qs-copy]');
      try {
        await navigator.clipboard.writeText(prompt);
        btn.textContent = 'Copied!';
        setTimeout(() => { btn.textContent = 'Copy prompt'; }, 1600);
      } catch {
        box.querySelector('#mbx-qs-prompt')?.select();
      }
    } else if (t.closest('[data-mbx-qs-attach]')) {
      const select = box.querySelector('#mbx-qs-runbook-select');
      const value = select.value;
      if (value === CREATE_RUNBOOK) {
        callHandler('runbooksNewForInbox', { id, address: '' });
        close();
        return;
      }
      const current = mailboxStore.get().mailboxes.find((m) => String(m.id) === String(id))?.runbook?.id;
      if (value === String(current ?? '')) {
        close();
        return;
      }
      select.disabled = true;
      const done = await attachRunbook(id, value, select);
      select.disabled = false;
      if (done) {
        loadPanel({ quiet: true });
        close();
      }
    }
  });

  if (attach && withPicker) attachForRunbook(box, id, attach);
  return box;
}

// The inbox was made for a runbook: attached at once, the picker back on failure.
async function attachForRunbook(box, id, attach) {
  const picker = box.querySelector('#mbx-qs-picker');
  const line = box.querySelector('#mbx-qs-attached');
  picker.classList.add('hidden');
  line.innerHTML = `Attached to <b>${esc(attach.name || 'your runbook')}</b> — it runs when email arrives.`;
  line.classList.remove('hidden');
  try {
    await mailboxesRequest('PUT', `/app/mailboxes/${encodeId(id)}`, { runbookId: attach.runbookId });
    const select = box.querySelector('#mbx-qs-runbook-select');
    if (select) select.value = String(attach.runbookId);
    loadPanel({ quiet: true });
  } catch (e) {
    line.classList.add('hidden');
    picker.classList.remove('hidden');
    showToast(errorText(e), 'error');
  }
}
