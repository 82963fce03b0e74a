import { describe, expect, it } from 'vitest';
import { costText, priceText, modelCostLine, fileIcon, fileNameOf, providerSlug, letterHue, normaliseFontScale, modelShortName } from '../../app/chat/format.js';
import { modelMenuSections, MENU_LIMIT } from '../../app/chat/model-catalog.js';
import { readComposer } from '../../app/chat/composer.js';
import { fromServiceMessage, mergeRefreshedMessages, shareFromConversation } from '../../app/chat/conversation.js';
import { placeFontPanel } from '../../app/chat/font-size.js';
import { templateListMarkup } from '../../app/chat/templates.js';
import { mentionChipMarkup } from '../../app/core/mentions.js';

describe('labels', () => {
  it.each([[0, 'Free'], [-5, 'Free'], [5000, '$0.0050'], [120000, '$0.12'], [2_500_000, '$2.50'], ['x', 'Free']])('cost of %j micros is %s', (micros, text) => {
    expect(costText(micros)).toBe(text);
  });

  it.each([[2.5, '$2.5'], [3, '$3'], [0.5, '$0.50'], [12.4, '$12'], [0, '$0'], [9.999, '$10'], [1.25, '$1.25']])('price %j reads %s', (p, text) => {
    expect(priceText(p)).toBe(text);
  });

  it('cost line only with prices and the setting on', () => {
    const m = { cost: { free: false, inputPerM: 2.5, outputPerM: 12.4 } };
    expect(modelCostLine(m, true)).toBe('$2.5 / $12 per 1M');
    expect(modelCostLine(m, false)).toBe('');
    expect(modelCostLine({ cost: { free: true, inputPerM: 1 } }, true)).toBe('');
    expect(modelCostLine({ cost: {} }, true)).toBe('');
  });

  it.each([
    ['image/PNG', 'x', 'bi-file-earmark-image'], ['', 'Scan.JPEG', 'bi-file-earmark-image'], ['application/pdf', '', 'bi-file-earmark-pdf'],
    ['application/vnd.openxmlformats-officedocument.wordprocessingml.document', '', 'bi-file-earmark-word'],
    ['', 'data.csv', 'bi-file-earmark-spreadsheet'], ['audio/mpeg', '', 'bi-file-earmark-music'], ['', 'clip.webm', 'bi-file-earmark-play'],
    ['application/zip', '', 'bi-file-earmark-zip'], ['application/json', '', 'bi-file-earmark-code'], ['', 'main.rs', 'bi-file-earmark-code'],
    ['text/plain', '', 'bi-file-earmark-text'], ['', 'notes.md', 'bi-file-earmark-text'], ['', 'archive', 'bi-file-earmark'],
  ])('icon of %s %s', (mime, name, icon) => {
    expect(fileIcon(mime, name)).toBe(icon);
  });

  it('names, providers and the text size', () => {
    expect(fileNameOf('C:\\Users\\a\\report.pdf')).toBe('report.pdf');
    expect(fileNameOf('/home/a/')).toBe('file');
    expect(providerSlug('~Anthropic/claude')).toBe('anthropic');
    expect(modelShortName('openai/gpt-5')).toBe('gpt-5');
    expect(letterHue('ab')).toBe((97 * 31 + 98) % 360);
    for (const [v, n] of [[2, 1.5], ['abc', 1], [0.834, 0.83], [0.1, 0.8], [undefined, 1], [null, 1], ['1.25', 1.25]]) expect(normaliseFontScale(v)).toBe(n);
  });

  it('places the text-size panel below its button, or above when there is more room there', () => {
    const viewport = { width: 1000, height: 700 };
    expect(placeFontPanel({ right: 990, bottom: 40, top: 10 }, { width: 230, height: 120 }, viewport)).toEqual({ left: 760, top: 46 });
    expect(placeFontPanel({ right: 100, bottom: 650, top: 620 }, { width: 230, height: 120 }, viewport)).toEqual({ left: 8, top: 494 });
  });
});

describe('the model menu', () => {
  const model = (id, extra = {}) => ({ id, name: id.toUpperCase(), allowed: true, ...extra });

  it('with 150 unlocked models and no search: 100 others, plus every favourite', () => {
    const catalog = Array.from({ length: 150 }, (_, i) => model(`p/m${i}`));
    const { favorites, others } = modelMenuSections(catalog, ['p/m149', 'p/m3'], '');
    expect(favorites.map((m) => m.id)).toEqual(['p/m3', 'p/m149']); // catalogue order
    expect(others).toHaveLength(MENU_LIMIT);
    expect(others.some((m) => m.id === 'p/m3')).toBe(false);
  });

  it('puts locked models after unlocked ones, keeps locked favourites, filters by id or name', () => {
    const catalog = [model('a/locked', { allowed: false }), model('b/one'), model('c/two', { name: 'Second' })];
    expect(modelMenuSections(catalog, ['a/locked'], '').favorites.map((m) => m.id)).toEqual(['a/locked']);
    expect(modelMenuSections(catalog, [], '').others.map((m) => m.id)).toEqual(['b/one', 'c/two', 'a/locked']);
    expect(modelMenuSections(catalog, [], ' secOND ').others.map((m) => m.id)).toEqual(['c/two']);
    expect(modelMenuSections(catalog, [], 'zzz').empty).toBe(true);
  });
});

describe('the composer read back', () => {
  it('turns chips into tokens with their mentions, breaks and blocks into line breaks', () => {
    const typed = document.createElement('div');
    typed.innerHTML = 'first<div>second</div><div><br></div><div>fourth</div>';
    expect(readComposer(typed).text).toBe('first\nsecond\n\nfourth');
    const el = document.createElement('div');
    el.innerHTML = `Hi\u00a0${mentionChipMarkup('page', 'Q3 [plan]', 'p1', { editable: true })}<br>next<div>block</div>`
      + `${mentionChipMarkup('task', 'no id', '', { editable: true })}<br><br>`;
    expect(readComposer(el)).toEqual({
      text: 'Hi @[Page: Q3 plan]\nnext\nblock\n@[Task: no id]',
      mentions: [{ type: 'page', id: 'p1', label: 'Q3 plan' }],
    });
  });
});

describe('conversations from the service', () => {
  it('reads a message and the sharing settings leniently', () => {
    expect(fromServiceMessage({ role: 'assistant', content: 'x', id: 'm1', suggestions: [], clarify: { questions: [] }, browser_takeover: 'no', runbook_proposal: { proposal: { a: 1 } } }))
      .toMatchObject({ role: 'assistant', content: 'x', id: 'm1', model: null, suggestions: null, clarify: null, browserTakeover: null, runbookProposal: { proposal: { a: 1 } }, mentions: [], attachments: null });
    expect(fromServiceMessage(null).content).toBe('');
    expect(shareFromConversation({ is_public: 'yes', show_model: 0, share_mode: 'edit' }, 'https://s')).toMatchObject({
      is_public: false, show_model: true, share_mode: 'edit', guest_app_slugs: [], shareUrl: 'https://s',
    });
  });

  it('a refresh keeps the page\'s own newer messages after the service\'s', () => {
    const remote = [{ id: 'a', created_at: '1' }, { id: 'b', created_at: '3' }];
    const local = [{ id: 'a', created_at: '1' }, { id: 'old', created_at: '2' }, { role: 'user', content: 'mine' }, { role: 'assistant', content: 'reply' }];
    expect(mergeRefreshedMessages(local, remote).map((m) => m.id ?? m.content)).toEqual(['a', 'b', 'mine', 'reply']);
  });
});

describe('the template menu', () => {
  const templates = [{ id: 't1', name: 'Weekly', content: 'status <b>' }, { id: 't2', name: 'Notes', content: 'x' }];
  it.each([
    ['', [], false, ['Weekly', 'Notes']],
    ['stat', [{ id: 'p', name: 'Lib', description: 'd' }], false, ['Your templates', 'Weekly', 'Prompt Library', 'Libd']],
    ['zzz', [], true, ['Prompt Library', 'Searching…']],
    ['zzz', [], false, ['Prompt Library', 'No library prompts match.']],
  ])('search %j', (q, results, searching, texts) => {
    const el = document.createElement('div');
    el.innerHTML = templateListMarkup(templates, q, { results, searching });
    expect([...el.children].map((c) => c.textContent)).toEqual(texts);
  });

  it('marks each item with the id it acts on, by kind, and no inline handler', () => {
    const el = document.createElement('div');
    el.innerHTML = templateListMarkup(templates, 'stat', { results: [{ id: 'p"1', name: 'Lib' }], searching: false });
    const items = [...el.querySelectorAll('.qc-tmpl-item')];
    expect(items.map((b) => [b.getAttribute('data-tmpl-own'), b.getAttribute('data-tmpl-library'), b.hasAttribute('onclick')]))
      .toEqual([['t1', null, false], [null, 'p"1', false]]);
  });

  it('says how to save one when there are none', () => {
    expect(templateListMarkup([], '', { results: [], searching: false })).toContain('No templates yet.');
  });
});
