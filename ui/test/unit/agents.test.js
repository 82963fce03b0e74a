import { describe, expect, it } from 'vitest';
import {
  agentName, isActive, isReady, suggestBotUsername, splitSlugs, managedBotError, intentLook, inboxItemText,
  pendingCount, badgeText, ROLES,
} from '../../app/agents/rules.js';

describe('agents', () => {
  it.each([
    ['ready', { status: 'Active', agent_id: 'a1', setup_step: 'ACTIVE' }, true, true],
    ['active without an agent', { status: 'Active', setup_step: 'active' }, true, false],
    ['active mid-setup', { status: 'active', agent_id: 'a1', setup_step: 'provisioning' }, true, false],
    ['pending', { status: 'pending', agent_id: 'a1', setup_step: 'active' }, false, false],
    ['no status', {}, false, false],
  ])('%s', (_l, agent, active, ready) => {
    expect(isActive(agent)).toBe(active);
    expect(isReady(agent)).toBe(ready);
  });

  it('names an agent by display name, nickname, else "Agent"', () => {
    expect([agentName({ display_name: 'Nova', agent_nickname: 'n' }), agentName({ agent_nickname: 'n' }), agentName({})]).toEqual(['Nova', 'n', 'Agent']);
  });

  it.each([
    ['Sales Team #1', 'sales_team_1_bot'],
    ['#!?', 'corvane_bot'],
    ['', 'corvane_bot'],
    ['  Ünïcode  Bot  ', 'n_code_bot_bot'],
    ['A'.repeat(40), `${'a'.repeat(28)}_bot`],
  ])('suggests a bot user name for %j', (name, want) => expect(suggestBotUsername(name)).toBe(want));

  it('splits chip slugs, trimming and dropping empties', () => {
    expect(splitSlugs(' sales, ,design,')).toEqual(['sales', 'design']);
    expect(splitSlugs('')).toEqual([]);
    expect(ROLES).toHaveLength(24);
  });

  it.each([
    ['TELEGRAM_REQUIRED', { telegram: true, text: 'You need to link your Telegram account first. ' }],
    ['QUANTITY_CONFIRM:3:4', { telegram: false, text: 'This will increase your subscription from 3 to 4 agents. Please confirm on the dashboard.' }],
    ['QUANTITY_CONFIRM:', { telegram: false, text: 'This will increase your subscription from ? to ? agents. Please confirm on the dashboard.' }],
    ['Bot username taken', { telegram: false, text: 'Bot username taken' }],
  ])('explains the refusal %j', (text, want) => expect(managedBotError(text)).toEqual(want));
});

describe('the agent inbox', () => {
  it.each([
    ['desktop-quick-task', 'quick', '💬'], ['vaultry-upload', 'upload', '📁'], ['page-save', 'save', '🔖'],
    ['screenshot', 'screenshot', '📸'], ['code_review_request', 'code review request', '📬'], [null, '', '📬'],
  ])('the intent %j', (intent, label, symbol) => expect(intentLook(intent)).toEqual({ label, symbol }));

  it('shows the selected text, else the page title, the address, "Untitled"', () => {
    expect([
      inboxItemText({ selected_text: 's', page_title: 'p' }), inboxItemText({ page_title: 'p', source_url: 'u' }),
      inboxItemText({ source_url: 'u' }), inboxItemText({}),
    ]).toEqual(['s', 'p', 'u', 'Untitled']);
  });

  it.each([[0, null], [-1, null], [1, '1'], [12, '12'], [99, '99'], [100, '99+'], [150, '99+']])('badge for %i', (n, want) => expect(badgeText(n)).toBe(want));

  it('counts the pending items exactly', () => {
    expect(pendingCount([{ status: 'pending' }, { status: 'Pending' }, { status: 'done' }, null])).toBe(1);
  });
});
