// The buttons on single messages: copy, create a task or a page from a
// reply, delete a message (and optionally what follows), share a reply.
import { escapeHtml } from '../core/text.js';
import { quickChatRequest } from '../core/proxy.js';
import { showToast } from '../core/toast.js';
import { pageState } from '../core/state.js';
import { copyToClipboard } from '../core/clipboard.js';
import { chatStore } from './store.js';
import { redrawList } from './list-view.js';

const errorText = (e) => (typeof e === 'string' ? e : e?.message || '');
const messageAt = (index) => chatStore.get().messages[Number(index)];

function replaceMessage(index, patch) {
  const messages = chatStore.get().messages.slice();
  if (!messages[index]) return;
  messages[index] = { ...messages[index], ...patch };
  chatStore.set({ messages });
}

export async function quickChatCopy(index) {
  const msg = messageAt(index);
  if (!msg) return;
  if (await copyToClipboard(msg.content || '')) showToast('Copied to clipboard', 'success');
  else showToast('Could not copy to the clipboard', 'error');
}

export async function quickChatCopyMessage(index, button) {
  const msg = messageAt(index);
  if (!msg) return;
  const ok = await copyToClipboard(msg.content || '');
  if (!ok) {
    showToast('Could not copy to the clipboard', 'error');
    return;
  }
  if (!button) return;
  const before = button.innerHTML;
  button.innerHTML = '<i class="bi bi-check2"></i>';
  button.classList.add('copied');
  setTimeout(() => {
    button.innerHTML = before;
    button.classList.remove('copied');
  }, 1500);
}

// Runs an action with its button disabled and showing an hourglass; the
// button's content comes back when the action fails (a success redraws).
async function busy(button, action) {
  if (button?.disabled) return;
  const before = button?.innerHTML;
  if (button) {
    button.disabled = true;
    button.innerHTML = '<i class="bi bi-hourglass-split"></i>';
  }
  try {
    await action();
  } catch (e) {
    if (button) {
      button.disabled = false;
      button.innerHTML = before;
    }
    throw e;
  }
}

function createFromReply(index, button, { path, read, field, toast, failure }) {
  const msg = messageAt(index);
  if (!msg || !String(msg.content || '').trim()) return;
  busy(button, async () => {
    const json = await quickChatRequest('POST', path, { content: msg.content });
    const item = read(json);
    if (json?.ok !== true || !item) throw new Error(json?.error || 'Failed');
    const current = messageAt(index);
    const list = Array.isArray(current?.[field]) ? current[field] : [];
    if (!list.some((x) => x.id === item.id)) replaceMessage(index, { [field]: [...list, item] });
    redrawList();
    showToast(toast, 'success');
  }).catch((e) => showToast(errorText(e) || failure, 'error'));
}

export function quickChatCreateTaskFromMsg(index, button) {
  createFromReply(index, button, {
    path: '/app/quick-chat/message/task',
    read: (json) => (json?.task?.id ? { id: json.task.id, title: json.task.title || '' } : null),
    field: 'tasksCreated',
    toast: 'Task created',
    failure: 'Could not create task',
  });
}

export function quickChatCreatePageFromMsg(index, button) {
  createFromReply(index, button, {
    path: '/app/quick-chat/message/page',
    read: (json) => (json?.page?.id ? { id: json.page.id, title: json.page.title || '', slug: json.page.slug || '', url: json.page.url || '' } : null),
    field: 'pagesCreated',
    toast: 'Page created',
    failure: 'Could not save page',
  });
}

// ---- small dialogs of their own ----

function dialog(title, body, onReady) {
  const el = document.createElement('div');
  el.className = 'quick-overlay qc-msg-dialog';
  el.innerHTML = `<div class="quick-overlay-panel"><div class="quick-overlay-header"><span class="quick-overlay-title">${escapeHtml(title)}</span>`
    + `<button type="button" class="quick-overlay-close" data-close aria-label="Close">✕</button></div><div class="quick-overlay-body">${body}</div></div>`;
  const close = () => el.remove();
  el.addEventListener('click', (e) => {
    if (e.target === el || e.target.closest('[data-close]')) close();
  });
  document.body.appendChild(el);
  onReady(el, close);
}

export function quickChatDeleteMessage(index) {
  const i = Number(index);
  const msg = messageAt(i);
  if (!msg?.id) return;
  const isLast = i === chatStore.get().messages.length - 1;
  const cascadeBox = isLast ? '' : '<label class="qc-check"><input type="checkbox" data-cascade> Also delete all following messages</label>';
  dialog('Delete this message?', `<p>This can’t be undone.</p>${cascadeBox}<div class="bf-modal-actions">`
    + '<button type="button" class="btn-secondary" data-close>Cancel</button><button type="button" class="btn-danger" data-delete>Delete</button></div>', (el, close) => {
    el.querySelector('[data-delete]').addEventListener('click', async () => {
      const cascade = Boolean(el.querySelector('[data-cascade]')?.checked);
      close();
      try {
        const json = await quickChatRequest('DELETE', `/app/quick-chat/messages/${encodeURIComponent(msg.id)}${cascade ? '?cascade=true' : ''}`);
        if (json?.ok !== true) throw new Error(json?.error || 'Failed');
        const messages = chatStore.get().messages;
        const at = messages.findIndex((m) => m.id === msg.id);
        if (at !== -1) chatStore.set({ messages: cascade ? messages.slice(0, at) : messages.filter((_, k) => k !== at) });
        redrawList();
        showToast(Number(json.deleted) > 1 ? `Deleted ${Number(json.deleted)} messages` : 'Message deleted', 'success');
      } catch (e) {
        showToast(errorText(e) || 'Could not delete message', 'error');
      }
    });
  });
}

export function quickChatShareMessage(index) {
  const msg = messageAt(index);
  if (!msg?.id) return;
  const base = `/app/quick-chat/messages/${encodeURIComponent(msg.id)}/share`;
  const email = escapeHtml(pageState.user?.email || '');
  dialog('Share response', `<div class="qc-share-section"><div class="qc-field-label">What to share</div>`
    + '<label class="qc-check"><input type="radio" name="qc-share-scope" value="message" checked> This response only</label>'
    + '<label class="qc-check"><input type="radio" name="qc-share-scope" value="conversation"> The entire conversation</label></div>'
    + '<div class="qc-field-label">Direct link</div><div class="qc-share-link"><input type="text" class="quick-task-input" readonly placeholder="Generating…" data-link>'
    + '<button type="button" class="btn-secondary" data-copy>Copy</button></div>'
    + '<div class="qc-field-label">Email it to someone</div><input type="email" class="quick-task-input" maxlength="254" data-to>'
    + `<div class="qc-field-label">Your email (for their reply)</div><input type="email" class="quick-task-input" maxlength="254" value="${email}" data-from>`
    + '<div class="bf-modal-actions"><button type="button" class="btn-secondary" data-close>Cancel</button><button type="button" class="btn-primary" data-send>Send email</button></div>', (el, close) => {
    const link = el.querySelector('[data-link]');
    const scope = () => el.querySelector('input[name="qc-share-scope"]:checked')?.value || 'message';
    let seq = 0;
    const makeLink = async () => {
      const mine = ++seq;
      link.value = '';
      link.placeholder = 'Generating…';
      try {
        const json = await quickChatRequest('POST', base, { scope: scope() });
        if (!json?.shareUrl) throw new Error(json?.error || 'Failed');
        if (mine === seq) link.value = json.shareUrl;
      } catch (e) {
        if (mine !== seq) return;
        link.value = '';
        showToast(errorText(e) || 'Could not create a link', 'error');
      }
    };
    for (const radio of el.querySelectorAll('input[name="qc-share-scope"]')) radio.addEventListener('change', makeLink);
    el.querySelector('[data-copy]').addEventListener('click', async () => {
      if (!link.value) return;
      if (await copyToClipboard(link.value)) showToast('Link copied', 'success');
      else showToast('Could not copy to the clipboard', 'error');
    });
    const send = el.querySelector('[data-send]');
    send.addEventListener('click', async () => {
      const to = el.querySelector('[data-to]').value.trim();
      if (!to) {
        showToast('Enter a recipient email', 'error');
        return;
      }
      send.disabled = true;
      try {
        const json = await quickChatRequest('POST', `${base}/email`, { scope: scope(), toEmail: to, fromEmail: el.querySelector('[data-from]').value.trim() });
        if (json?.ok !== true) throw new Error(json?.error || 'Failed');
        showToast('Email sent', 'success');
        close();
      } catch (e) {
        send.disabled = false;
        showToast(errorText(e) || 'Could not send the email', 'error');
      }
    });
    makeLink();
  });
}
