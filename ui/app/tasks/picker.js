// taskPicker: the task feature's single-choice drop-down. Options are
// {value, label | html, group?}; `html` is trusted markup built by the
// option lists, `label` is text.
import { escapeHtml } from '../core/text.js';

const MENU_ROOM = 284;

function optionFace(option) {
  if (!option) return null;
  if (typeof option.html === 'string') return option.html;
  if (option.label !== undefined && option.label !== null) return escapeHtml(option.label);
  return null;
}

const findOption = (options, value) => (options || []).find((o) => String(o.value ?? '') === String(value ?? ''));

function triggerLabel(options, value, placeholder) {
  return optionFace(findOption(options, value)) ?? `<span class="task-muted">${escapeHtml(placeholder || 'Select…')}</span>`;
}

function menuMarkup(options, value) {
  let out = '';
  let group;
  for (const option of options || []) {
    if (option.group !== undefined && option.group !== group) {
      out += `<div class="task-picker-group">${escapeHtml(option.group)}</div>`;
    }
    group = option.group;
    const v = String(option.value ?? '');
    const active = v === String(value ?? '') ? ' active' : '';
    out += `<div class="task-picker-option${active}" data-value="${escapeHtml(v)}" role="option">${optionFace(option) ?? ''}</div>`;
  }
  return out;
}

export function renderPicker(id, value, options, placeholder, ariaLabel) {
  const label = ariaLabel || placeholder || 'Picker';
  return `<div class="task-picker" id="${escapeHtml(id)}" data-value="${escapeHtml(String(value ?? ''))}">`
    + `<button type="button" class="task-picker-trigger" aria-haspopup="listbox" aria-expanded="false" title="${escapeHtml(label)}">`
    + `<span class="task-picker-trigger-label">${triggerLabel(options, value, placeholder)}</span><i class="bi bi-chevron-down"></i></button>`
    + `<div class="task-picker-menu" role="listbox" aria-label="${escapeHtml(label)}">${menuMarkup(options, value)}</div></div>`;
}

function close(picker) {
  picker.classList.remove('open');
  const menu = picker.querySelector('.task-picker-menu');
  if (menu) {
    for (const prop of ['position', 'left', 'top', 'bottom', 'minWidth', 'zIndex']) menu.style[prop] = '';
  }
  picker.querySelector('.task-picker-trigger')?.setAttribute('aria-expanded', 'false');
}

export function closeAllPickers(exceptId = null) {
  for (const picker of document.querySelectorAll('.task-picker.open')) {
    if (exceptId === null || picker.id !== exceptId) close(picker);
  }
}

// Inside an editor or dialog body (which scrolls, and would clip the menu)
// the menu is laid over everything (fixed), opening upwards when there is no
// room below.
function placeInEditor(picker, trigger) {
  const menu = picker.querySelector('.task-picker-menu');
  if (!menu || !picker.closest('.task-modal-body, .task-dialog-body')) return;
  const r = trigger.getBoundingClientRect();
  menu.style.position = 'fixed';
  menu.style.left = `${r.left}px`;
  menu.style.minWidth = `${r.width}px`;
  menu.style.zIndex = '10010';
  if (r.bottom + MENU_ROOM > window.innerHeight && r.top > MENU_ROOM) {
    // "auto", not "": the style sheet's own top would hold the menu's top
    // below the trigger and squeeze it to nothing between top and bottom.
    menu.style.top = 'auto';
    menu.style.bottom = `${window.innerHeight - r.top + 4}px`;
  } else {
    menu.style.bottom = '';
    menu.style.top = `${r.bottom + 4}px`;
  }
}

const wired = new WeakSet();

export function wirePicker(id, onChange) {
  const picker = document.getElementById(id);
  if (!picker || wired.has(picker)) return;
  wired.add(picker);
  const trigger = picker.querySelector('.task-picker-trigger');
  trigger?.addEventListener('click', (e) => {
    e.stopPropagation();
    closeAllPickers(id);
    if (picker.classList.contains('open')) {
      close(picker);
      return;
    }
    placeInEditor(picker, trigger);
    picker.classList.add('open');
    trigger.setAttribute('aria-expanded', 'true');
  });
  picker.querySelector('.task-picker-menu')?.addEventListener('click', (e) => {
    const option = e.target.closest?.('.task-picker-option');
    if (!option) return;
    close(picker);
    onChange?.(option.getAttribute('data-value') ?? '');
  });
}

export function setPickerValue(id, value, options) {
  const picker = document.getElementById(id);
  if (!picker) return;
  const v = String(value ?? '');
  const label = picker.querySelector('.task-picker-trigger-label');
  if (label) label.innerHTML = optionFace(findOption(options, v)) ?? '<span class="task-muted">Select…</span>';
  picker.setAttribute('data-value', v);
  for (const option of picker.querySelectorAll('.task-picker-option')) {
    option.classList.toggle('active', option.getAttribute('data-value') === v);
  }
}

let closerWired = false;

// Once per page: outside clicks, scrolls (outside a menu) and resizes close
// the open pickers.
export function wirePickerCloser() {
  if (closerWired) return;
  closerWired = true;
  document.addEventListener('click', (e) => {
    if (!e.target?.closest?.('.task-picker')) closeAllPickers();
  });
  document.addEventListener('scroll', (e) => {
    if (!document.querySelector('.task-picker.open')) return;
    if (e.target?.closest?.('.task-picker-menu')) return;
    closeAllPickers();
  }, true);
  window.addEventListener('resize', () => closeAllPickers());
}

export const taskPicker = {
  render: renderPicker,
  wire: wirePicker,
  setValue: setPickerValue,
  closeAllExcept: closeAllPickers,
  wireCloser: wirePickerCloser,
};
