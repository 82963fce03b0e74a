// Project templates: their apps, the choice per app group, and what a start
// sends. No DOM here.

export const DESCRIPTION_MAX = 2000;
export const QUICK_MENU_SIZE = 8;
export const CARD_APP_CHIPS = 6;

const list = (v) => (Array.isArray(v) ? v.filter((x) => x && typeof x === 'object') : []);
const slugOf = (app) => (typeof app?.slug === 'string' ? app.slug : '');

export const categoriesOf = (answer) => list(answer?.categories).map((c) => ({ name: String(c.name ?? ''), templates: list(c.templates) }));
export const groupsOf = (template) => list(template?.app_groups).map((g) => ({ ...g, options: list(g.options) }));
export const requiredAppsOf = (template) => list(template?.required_apps);

// The first templates across all categories, in order.
export function firstTemplates(categories, n = QUICK_MENU_SIZE) {
  const out = [];
  categories.forEach((c, ci) => c.templates.forEach((t, ti) => out.push({ template: t, category: ci, index: ti })));
  return out.slice(0, n);
}

// A template's icon: a Bootstrap icon name, an emoji, or the easel.
export function templateIcon(icon) {
  const text = typeof icon === 'string' ? icon.trim() : '';
  if (!text) return { icon: 'bi-easel' };
  if (/^bi-[a-z0-9-]+$/.test(text)) return { icon: text };
  if (text.startsWith('bi-')) return { icon: 'bi-easel' };
  return { emoji: text };
}

// The apps a card shows: the required ones, then every option of every group.
export function cardApps(template) {
  const all = [...requiredAppsOf(template)];
  for (const g of groupsOf(template)) all.push(...g.options);
  return all.slice(0, CARD_APP_CHIPS);
}

// "missing", "included" (always available), "connected" or "connect".
export function appState(app, connectedSlugs) {
  if (app.missing) return 'missing';
  if (app.alwaysAvailable) return 'included';
  if (connectedSlugs.has(slugOf(app).toLowerCase())) return 'connected';
  return 'connect';
}

// Each group's first option that is not missing; a group whose every option
// is missing has no choice.
export function initialChoices(template) {
  const choices = {};
  for (const g of groupsOf(template)) {
    const first = g.options.find((o) => !o.missing && slugOf(o));
    if (first) choices[String(g.id)] = slugOf(first);
  }
  return choices;
}

// The apps a start asks for: the required ones that are not missing, then
// each group's choice; lower case, no repeats, in that order.
export function selectedApps(template, choices) {
  const out = [];
  const add = (slug) => {
    const s = String(slug ?? '').toLowerCase();
    if (s && !out.includes(s)) out.push(s);
  };
  for (const app of requiredAppsOf(template)) if (!app.missing) add(slugOf(app));
  for (const g of groupsOf(template)) add(choices[String(g.id)]);
  return out;
}

export const cutDescription = (text) => [...String(text ?? '')].slice(0, DESCRIPTION_MAX).join('');
