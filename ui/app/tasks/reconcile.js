// Live updates of a rendered board: existing card elements are kept,
// redrawn only when their signature changed, and moved with as few DOM
// operations as the new order allows; moved cards glide to their new place
// (FLIP) and new ones fade in.
import { cardInner, taskCardSignature, tasksOfStatus, visibleStatuses } from './card.js';

export function prefersReducedMotion() {
  try {
    return Boolean(window.matchMedia?.('(prefers-reduced-motion: reduce)').matches);
  } catch {
    return false;
  }
}

// Indices of a longest strictly increasing subsequence of `seq` (entries of
// -1 are never part of it): the cards that may stay where they are.
export function longestIncreasingRun(seq) {
  const tails = []; // tails[k]: index into seq of the smallest tail of a run of length k + 1
  const prev = new Array(seq.length).fill(-1);
  for (let i = 0; i < seq.length; i += 1) {
    const v = seq[i];
    if (v < 0) continue;
    let lo = 0;
    let hi = tails.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (seq[tails[mid]] < v) lo = mid + 1;
      else hi = mid;
    }
    if (lo > 0) prev[i] = tails[lo - 1];
    tails[lo] = i;
  }
  const keep = new Set();
  for (let i = tails.length ? tails[tails.length - 1] : -1; i >= 0; i = prev[i]) keep.add(i);
  return keep;
}

function newCard(task, view, now) {
  const el = document.createElement('div');
  el.className = 'task-card';
  el.setAttribute('role', 'link');
  el.setAttribute('tabindex', '0');
  el.setAttribute('data-task-id', String(task.id ?? ''));
  el.setAttribute('data-sig', taskCardSignature(task, view.showProjectBadge));
  el.innerHTML = cardInner(task, view, now);
  return el;
}

// Puts `wanted` (elements, in order) into `body` as its only children.
function arrange(body, wanted) {
  const wantedSet = new Set(wanted);
  for (let node = body.firstChild; node;) {
    const next = node.nextSibling;
    if (!wantedSet.has(node)) node.remove();
    node = next;
  }
  const position = new Map();
  let i = 0;
  for (let node = body.firstChild; node; node = node.nextSibling) position.set(node, i++);
  const keep = longestIncreasingRun(wanted.map((el) => (position.has(el) ? position.get(el) : -1)));
  let anchor = null;
  for (let k = wanted.length - 1; k >= 0; k -= 1) {
    const el = wanted[k];
    if (!keep.has(k)) body.insertBefore(el, anchor);
    anchor = el;
  }
  if (!body.firstChild) body.textContent = '';
}

function visibleBox(body) {
  const r = body.getBoundingClientRect();
  return {
    left: Math.max(r.left, 0),
    top: Math.max(r.top, 0),
    right: Math.min(r.right, window.innerWidth),
    bottom: Math.min(r.bottom, window.innerHeight),
  };
}

const intersects = (a, b) => a && b && a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;

// The cards of a column body that lie in its visible area: cards are
// stacked in order, so a binary search finds the first one on screen and
// the walk stops at the first one below it.
function cardsOnScreen(body, box, out) {
  const cards = body.children;
  let lo = 0;
  let hi = cards.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (cards[mid].getBoundingClientRect().bottom <= box.top) lo = mid + 1;
    else hi = mid;
  }
  for (let i = lo; i < cards.length; i += 1) {
    const card = cards[i];
    const r = card.getBoundingClientRect();
    if (r.top >= box.bottom) break;
    if (card.classList.contains('task-card') && intersects(r, box)) out.set(card, r);
  }
}

// Remembers where the cards on screen are, to animate them after the change.
// Cards outside every column's visible area are not animated (no one sees
// them move), so a change touches only the cards around it.
function measure(board) {
  const rects = new Map();
  for (const body of board.querySelectorAll('.task-col-body')) cardsOnScreen(body, visibleBox(body), rects);
  return { rects };
}

function animate(board, before, entering) {
  const boxes = [...board.querySelectorAll('.task-col-body')].map(visibleBox);
  const shifted = [];
  for (const [card, old] of before.rects) {
    if (!card.isConnected) continue;
    const now = card.getBoundingClientRect();
    const dx = old.left - now.left;
    const dy = old.top - now.top;
    if (Math.abs(dx) < 1 && Math.abs(dy) < 1) continue;
    if (!boxes.some((b) => intersects(now, b))) continue;
    card.style.transition = 'none';
    card.style.transform = `translate(${dx}px, ${dy}px)`;
    shifted.push(card);
  }
  if (!shifted.length && !entering.length) return;
  void board.offsetWidth; // the shifted places take effect before the transition starts
  requestAnimationFrame(() => {
    for (const card of shifted) {
      card.classList.add('task-flip');
      card.style.transition = '';
      card.style.transform = '';
      card.addEventListener('transitionend', () => card.classList.remove('task-flip'), { once: true });
    }
    for (const card of entering) {
      card.classList.add('task-card-enter');
      card.addEventListener('animationend', () => card.classList.remove('task-card-enter'), { once: true });
    }
  });
}

export function recountColumns(board) {
  for (const col of board.querySelectorAll('.task-col')) {
    const count = col.querySelector('.task-col-count');
    const body = col.querySelector('.task-col-body');
    if (count && body) {
      const n = String(body.querySelectorAll('.task-card').length);
      if (count.textContent !== n) count.textContent = n;
    }
  }
}

// Brings a rendered board to `tasks`. Returns false when the board lacks a
// column it should have (the caller renders it anew instead).
export function reconcileBoard(board, tasks, view, { reducedMotion = prefersReducedMotion(), now = Date.now() } = {}) {
  const statuses = visibleStatuses(view);
  const bodies = statuses.map((s) => board.querySelector(`#task-col-body-${s.key}`));
  if (bodies.some((b) => !b)) return false;

  const existing = new Map();
  for (const card of board.querySelectorAll('.task-card[data-task-id]')) {
    const id = card.getAttribute('data-task-id');
    if (!existing.has(id)) existing.set(id, card);
  }
  const before = reducedMotion ? null : measure(board);
  const entering = [];
  const claimed = new Set();

  statuses.forEach((status, i) => {
    const wanted = [];
    for (const task of tasksOfStatus(tasks, status.key)) {
      const id = String(task.id ?? '');
      const sig = taskCardSignature(task, view.showProjectBadge);
      let card = claimed.has(id) ? null : existing.get(id);
      if (card) {
        if (card.getAttribute('data-sig') !== sig) {
          card.innerHTML = cardInner(task, view, now);
          card.setAttribute('data-sig', sig);
        }
      } else {
        card = newCard(task, view, now);
        if (!reducedMotion) entering.push(card);
      }
      claimed.add(id);
      wanted.push(card);
    }
    arrange(bodies[i], wanted);
  });

  recountColumns(board);
  if (before) animate(board, before, entering);
  return true;
}
