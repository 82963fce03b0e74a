import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installBridge } from './bridge-double.js';
import { chatStore, initialChatState } from '../../app/chat/store.js';
import { mergeRefreshedMessages } from '../../app/chat/conversation.js';
import {
  applyLiveMessageEvent, isOwnLiveEvent, liveConditionHolds, shareSettingsBody, generateSharePassword, PASSWORD_ALPHABET,
  defaultCustomExpiry, localDateTimeField, customExpiryIso, splitResourceKey, appSuggestions, resourceSuggestions, mentionSearchPath,
} from '../../app/chat/live-core.js';
import { startOrStopLive, stopLive, onQuickChatLiveEvent, liveNextDelayMs } from '../../app/chat/live-stream.js';
import { liveToggleLook } from '../../app/chat/live-toggle.js';
import { placeMenu } from '../../app/chat/share-dropdowns.js';

const user = (content, extra = {}) => ({ role: 'user', content, ...extra });
const reply = (content, extra = {}) => ({ role: 'assistant', content, ...extra });
const placeholder = { role: 'assistant', content: '', pending: true, _live: true };
const shape = (messages) => messages.map((m) => (m.pending ? '…' : `${m.role[0]}:${m.content}`));

describe('whose live event it is', () => {
  it.each([
    [{ senderClientId: 'me' }, 'me', 'p1', true],
    [{ senderClientId: 'other', senderParticipantId: 'p1' }, 'me', 'p1', false], // the client id decides when given
    [{ senderParticipantId: 'p1' }, 'me', 'p1', true],
    [{ senderParticipantId: 'p2' }, 'me', 'p1', false],
    [{ senderParticipantId: 'p1' }, 'me', null, false], // not yet told who we are
    [{}, 'me', 'p1', false],
    [{ senderClientId: '' , senderParticipantId: 'p1' }, 'me', 'p1', true],
  ])('%j (client %s, participant %s) is own: %s', (data, client, participant, own) => {
    expect(isOwnLiveEvent(data, client, participant)).toBe(own);
  });

  it.each([
    [{ conversationId: 'c1', share: { is_public: true } }, true],
    [{ conversationId: 'c1', share: { is_public: false }, crossSurfaceSync: true }, true],
    [{ conversationId: 'c1', share: { is_public: false } }, false],
    [{ conversationId: null, share: { is_public: true } }, false],
    [{ conversationId: 'pending-x', share: { is_public: true } }, false],
  ])('live condition of %j: %s', (state, holds) => {
    expect(liveConditionHolds(state)).toBe(holds);
  });
});

describe("another participant's turn", () => {
  const question = { role: 'user', content: 'Add the budget?', id: 'q1', author_name: 'Sam', author_participant_id: 'g1' };
  const answer = { role: 'assistant', content: 'Added.', id: 'r1', model: 'm', cost_micros: 5, created_at: 't' };
  const run = (events, start = [user('hi', { id: 'u0' })], ctx = {}) => events.reduce(
    (messages, [event, data]) => applyLiveMessageEvent(messages, event, data, { inFlight: false, own: false, ...ctx }).messages,
    start,
  );

  it.each([
    ['question, start, reply, done', [['message', { message: question }], ['turn_start', {}], ['message', { message: answer }], ['turn_done', {}]]],
    ['start, question, reply, done', [['turn_start', {}], ['message', { message: question }], ['message', { message: answer }], ['turn_done', {}]]],
    ['start, question, done, reply', [['turn_start', {}], ['message', { message: question }], ['turn_done', {}], ['message', { message: answer }]]],
    ['start, done, question, reply', [['turn_start', {}], ['turn_done', {}], ['message', { message: question }], ['message', { message: answer }]]],
  ])('%s: question then reply, no placeholder left', (_, events) => {
    expect(shape(run(events))).toEqual(['u:hi', 'u:Add the budget?', 'a:Added.']);
  });

  it('shows the typing placeholder while the turn runs, once', () => {
    expect(shape(run([['turn_start', {}], ['turn_start', {}]]))).toEqual(['u:hi', '…']);
  });

  it('the reply takes the placeholder\'s place with the listed fields only', () => {
    const out = run([['turn_start', {}], ['message', { message: { ...answer, author_name: 'x', extra: 1 } }]]);
    expect(out[1]).toEqual({ role: 'assistant', content: 'Added.', id: 'r1', model: 'm', cost_micros: 5, created_at: 't' });
  });

  it('a message already shown (same id) is added once', () => {
    expect(shape(run([['message', { message: question }], ['message', { message: question }]]))).toEqual(['u:hi', 'u:Add the budget?']);
  });

  it('a placeholder overtaken by the user\'s own turn still goes when its turn ends', () => {
    const start = [user('hi'), placeholder, user('mine'), reply('streaming', { streaming: true })];
    expect(shape(run([['turn_done', {}]], start))).toEqual(['u:hi', 'u:mine', 'a:streaming']);
  });

  it('own events and events during the own reply change nothing; a missed message is reported', () => {
    const start = [user('hi')];
    expect(applyLiveMessageEvent(start, 'message', { message: question }, { inFlight: false, own: true }))
      .toEqual({ messages: start, redraw: false, missed: false });
    expect(applyLiveMessageEvent(start, 'turn_start', {}, { inFlight: true, own: false }).messages).toBe(start);
    expect(applyLiveMessageEvent(start, 'message', { message: question }, { inFlight: true, own: false }))
      .toEqual({ messages: start, redraw: false, missed: true });
    expect(applyLiveMessageEvent(start, 'message', {}, { inFlight: false, own: false }).redraw).toBe(false);
  });
});

describe('a refresh after the own turn', () => {
  it('does not show the own question and reply twice, and keeps what the service lacks', () => {
    const local = [user('a', { id: 'm1' }), user('mine'), reply('the answer'), user('next'), reply('', { streaming: true })];
    const remote = [user('a', { id: 'm1' }), user('mine', { id: 'm2' }), user('guest', { id: 'm3' }), reply('the answer', { id: 'm4' })];
    expect(shape(mergeRefreshedMessages(local, remote))).toEqual(['u:a', 'u:mine', 'u:guest', 'a:the answer', 'u:next', 'a:']);
  });
});

describe('share settings', () => {
  it('the body has the keys in order, defaults, check boxes over the state, and the asked extras last', () => {
    const body = shareSettingsBody({ share_mode: 'chat', show_model: false, guest_app_slugs: ['gmail'], idle_timeout_minutes: 15 },
      { showPresence: false, lockAway: true }, { expiresAt: 'x', password: 'p' });
    expect(Object.keys(body)).toEqual(['shareMode', 'showModel', 'showPresence', 'guestAppsMode', 'guestAppSlugs', 'guestAssetsMode',
      'guestResources', 'idleTimeoutMinutes', 'lockWhenOwnerAway', 'password', 'expiresAt']);
    expect(body).toMatchObject({ shareMode: 'chat', showModel: false, showPresence: false, guestAppsMode: 'none', guestAppSlugs: ['gmail'],
      guestResources: [], idleTimeoutMinutes: 15, lockWhenOwnerAway: true });
    expect(shareSettingsBody({})).toMatchObject({ shareMode: 'view', showModel: true, showPresence: true, idleTimeoutMinutes: null, lockWhenOwnerAway: false });
  });

  it('a generated password is 20 characters of the alphabet, from the web crypto generator only', () => {
    expect(PASSWORD_ALPHABET).toHaveLength(56);
    for (const c of '01IOlo') expect(PASSWORD_ALPHABET).not.toContain(c);
    const pw = generateSharePassword();
    expect(pw).toMatch(/^[A-HJ-NP-Za-km-np-z2-9]{20}$/);
    // Each value taken modulo 56: 0 -> "A", 55 -> "9", 56 -> "A" again.
    const fixed = { getRandomValues: (a) => a.set(Array.from({ length: a.length }, (_, i) => [0, 55, 56][i % 3])) };
    expect(generateSharePassword(fixed)).toBe('A9A'.repeat(7).slice(0, 20));
    const spy = vi.spyOn(Math, 'random');
    expect(generateSharePassword(null)).toBeNull();
    expect(generateSharePassword({ getRandomValues: () => { throw new Error('no'); } })).toBeNull();
    expect(spy).not.toHaveBeenCalled();
  });

  it.each([
    ['10:00:00', '11:00'], ['10:00:01', '11:30'], ['10:29:00', '11:30'], ['10:30:00', '11:30'], ['10:45:00', '12:00'], ['23:40:00', '01:00'],
  ])('the custom expiry offered at %s is %s', (now, offered) => {
    const at = new Date(`2026-03-02T${now}`);
    expect(localDateTimeField(defaultCustomExpiry(at.getTime())).slice(11)).toBe(offered);
  });

  it('a custom date must be valid and ahead', () => {
    const now = new Date('2026-03-02T10:00').getTime();
    expect(localDateTimeField(new Date(2026, 0, 5, 7, 3))).toBe('2026-01-05T07:03');
    expect(customExpiryIso('2026-03-02T12:30', now)).toBe(new Date('2026-03-02T12:30').toISOString());
    expect(customExpiryIso('2026-03-02T09:30', now)).toBeNull();
    expect(customExpiryIso('not a date', now)).toBeNull();
    expect(customExpiryIso('', now)).toBeNull();
  });

  it('picker rules', () => {
    expect(splitResourceKey('task:T:1')).toEqual({ type: 'task', id: 'T:1' });
    expect(splitResourceKey('task')).toBeNull();
    const apps = Array.from({ length: 12 }, (_, i) => ({ slug: `app${i}`, name: `App ${i}` }));
    expect(appSuggestions(apps, ['APP0'], '').map((a) => a.slug)).toEqual(['app1', 'app2', 'app3', 'app4', 'app5', 'app6', 'app7', 'app8']);
    expect(appSuggestions(apps, [], ' app 1').map((a) => a.slug)).toEqual(['app1', 'app10', 'app11']);
    expect(resourceSuggestions([{ type: 'task', id: 1 }, { type: 'page', id: 1 }], [{ type: 'task', id: 1 }])).toEqual([{ type: 'page', id: 1 }]);
    expect(mentionSearchPath(' a&b ')).toBe('/app/quick-chat/mentions?types=task,page,file,stash&q=a%26b');
    expect(mentionSearchPath('')).toBe('/app/quick-chat/mentions?types=task,page,file,stash');
  });
});

describe('the toggle and the drop-downs', () => {
  it.each([
    [{ is_public: false }, true, 'bi-lock', 'Share as a live link (currently private)'],
    [{ is_public: true }, false, 'bi-broadcast', 'Live — manage sharing'],
    [{ is_public: true }, true, 'bi-arrow-repeat', 'Live — reconnecting…'],
  ])('share %j, reconnecting %s: %s', (share, reconnecting, icon, title) => {
    expect(liveToggleLook(share, reconnecting)).toMatchObject({ icon, title, live: share.is_public });
  });

  const button = (top) => ({ left: 40, width: 150, top, bottom: top + 30 });
  it.each([
    ['room below', button(100), 220, 800, 134],
    ['too little room below, more above: above', button(650), 220, 800, 426],
    ['too little room either way, less above: below', button(150), 700, 800, 184],
  ])('%s', (_, rect, height, viewport, top) => {
    expect(placeMenu(rect, height, viewport)).toEqual({ left: 40, minWidth: 150, top });
  });
});

// ---- the live stream ----

const flush = () => vi.advanceTimersByTimeAsync(0);

function liveBridge() {
  const open = [];
  const bridge = installBridge({
    quick_chat_live_stream: (args) => new Promise((resolve, reject) => open.push({ ...args, resolve, reject })),
    quick_chat_cancel: () => null,
    quick_chat_request: ({ args }) => ({ status: 200, json: bridge.conversation?.(args) ?? { messages: [] } }),
  });
  return { bridge, open };
}

const ready = (requestId, data = {}) => onQuickChatLiveEvent({ request_id: requestId, event: 'ready', data });
const shared = (extra = {}) => ({ conversationId: 'c1', share: { ...initialChatState().share, is_public: true }, ...extra });

describe('the live stream', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    chatStore.set(initialChatState());
  });
  afterEach(() => {
    stopLive();
    vi.useRealTimers();
  });

  it('reopens after 1, 2, 4, 8, 16, 30, 30 s; "ready" resets the delay; a stale end does nothing', async () => {
    const { bridge, open } = liveBridge();
    chatStore.set(shared());
    startOrStopLive();
    expect(open).toHaveLength(1);
    expect(open[0].conversationId).toBe('c1');
    expect(chatStore.get().liveReqId).toBe(open[0].requestId);
    const waits = [];
    for (let i = 0; i < 7; i++) {
      open[open.length - 1].resolve(null);
      await flush();
      expect(chatStore.get().liveReconnecting).toBe(true);
      expect(chatStore.get().liveReqId).toBeNull();
      const before = open.length;
      const t0 = Date.now();
      while (open.length === before) await vi.advanceTimersByTimeAsync(500);
      waits.push(Date.now() - t0);
    }
    expect(waits).toEqual([1000, 2000, 4000, 8000, 16000, 30000, 30000]);

    // The old stream's late end changes nothing.
    const current = chatStore.get().liveReqId;
    open[0].resolve(null);
    open[3].reject('Network error');
    await flush();
    expect(chatStore.get().liveReqId).toBe(current);

    ready(current, { youParticipantId: 'p-me' });
    expect(chatStore.get()).toMatchObject({ liveReconnecting: false, liveMyParticipantId: 'p-me' });
    expect(liveNextDelayMs()).toBe(1000);
    expect(bridge.callsOf('quick_chat_cancel')).toHaveLength(0);
  });

  it('a second "ready" (a reconnection) fetches the conversation, the first does not', async () => {
    const { bridge, open } = liveBridge();
    bridge.conversation = () => ({ messages: [{ id: 'm1', role: 'user', content: 'hi' }, { id: 'm2', role: 'user', content: 'from Sam', author_participant_id: 'g' }] });
    chatStore.set(shared({ messages: [{ id: 'm1', role: 'user', content: 'hi' }, placeholder] }));
    startOrStopLive();
    ready(open[0].requestId);
    await flush();
    expect(bridge.callsOf('quick_chat_request')).toHaveLength(0);
    open[0].resolve(null);
    await vi.advanceTimersByTimeAsync(1000);
    ready(open[1].requestId);
    await flush();
    expect(bridge.callsOf('quick_chat_request').map((c) => c.args.args.path)).toEqual(['/app/quick-chat/conversations/c1']);
    // The placeholder of a turn that ended while the stream was away is gone.
    expect(shape(chatStore.get().messages)).toEqual(['u:hi', 'u:from Sam']);
  });

  it('stops, and does not reopen, once the conversation is no longer shared', async () => {
    const { bridge, open } = liveBridge();
    chatStore.set(shared());
    startOrStopLive();
    open[0].resolve(null);
    await flush();
    chatStore.set({ share: { ...chatStore.get().share, is_public: false } });
    await vi.advanceTimersByTimeAsync(5000);
    expect(open).toHaveLength(1);
    expect(chatStore.get().liveReconnecting).toBe(false);

    // Stopping a running stream cancels it by its id.
    chatStore.set(shared());
    startOrStopLive();
    const id = chatStore.get().liveReqId;
    chatStore.set({ share: { ...chatStore.get().share, is_public: false } });
    startOrStopLive();
    expect(bridge.callsOf('quick_chat_cancel').map((c) => c.args.requestId)).toEqual([id]);
    expect(chatStore.get().liveReqId).toBeNull();
  });

  it("another participant's message during the own reply is fetched once that reply has ended", async () => {
    const { bridge, open } = liveBridge();
    chatStore.set(shared({ messages: [user('mine'), reply('', { streaming: true })], sending: true, foregroundReqId: 'turn-1' }));
    bridge.conversation = () => ({ messages: [user('mine', { id: 'm1' }), user('guest', { id: 'm2' }), reply('done', { id: 'm3' })] });
    startOrStopLive();
    const id = open[0].requestId;
    onQuickChatLiveEvent({ request_id: id, event: 'turn_start', data: { senderParticipantId: 'g' } });
    onQuickChatLiveEvent({ request_id: id, event: 'message', data: { message: { id: 'm2', role: 'user', content: 'guest' }, senderParticipantId: 'g' } });
    expect(shape(chatStore.get().messages)).toEqual(['u:mine', 'a:']);
    chatStore.set({ messages: [user('mine'), reply('done')], sending: false });
    await flush();
    expect(bridge.callsOf('quick_chat_request')).toHaveLength(0); // the command has not settled yet
    chatStore.set({ foregroundReqId: null });
    await flush();
    expect(shape(chatStore.get().messages)).toEqual(['u:mine', 'u:guest', 'a:done']);
  });
});
