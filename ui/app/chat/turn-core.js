// The chat's turn cycle as a pure core: step(state, event) gives the next
// chatStore state and the effects the DOM side carries out. Nothing here
// touches the page, the clock or the bridge; ids and times come in with
// the events.
//
// Events: send, stop, resolved, rejected, stream (one stream payload),
// demote (new chat or resume takes the foreground turn away), background
// (the user left the chat panel), finishedBackground.
//
// Effects:
//   {type: 'render'}                      redraw the message list
//   {type: 'patch', part, text?}          patch the streaming 'content' (text: the piece added), 'reasoning' or 'work' in place
//   {type: 'cancelPatches'}               drop a patch still waiting for a frame
//   {type: 'stream', reqId, body}         open the stream command
//   {type: 'cancel', reqId}               cancel a stream command
//   {type: 'background', turnId}          hand a turn to the service's background
//   {type: 'history', mode, convId?}      'redraw' | 'reload' | 'icons' | 'iconsOrRedraw'
//   {type: 'resume', id}                  reload the shown conversation (forced)
//   {type: 'toast', text, kind}
//   {type: 'track', name, props}
//   {type: 'clearComposer'}               empty the composer and the undo of prompt improvement
//   {type: 'sendButton'}
//   {type: 'frame', shotUrl, caption}     a browser frame for an open frames viewer
//   {type: 'unsent', convId, entry}       keep a failed turn's message (unsent.js) until it is retried or the service has it
import { appendWorkLabel, capReasoning, eventData, FRAMES_MAX, isBlank, textOf } from './reply-rules.js';

export const MAX_MESSAGE_LENGTH = 8192;
const SURFACE = 'desktop';

// ---- small immutable helpers ----

const lastMessage = (state) => state.messages[state.messages.length - 1];

const lastIdOf = (messages) => {
  for (let i = messages.length - 1; i >= 0; i--) if (messages[i].id) return messages[i].id;
  return null;
};

function withLast(state, patch) {
  const messages = state.messages.slice();
  messages[messages.length - 1] = { ...messages[messages.length - 1], ...patch };
  return { ...state, messages };
}

function withRecord(state, reqId, patch) {
  const streams = new Map(state.streams);
  streams.set(reqId, { ...streams.get(reqId), ...patch });
  return { ...state, streams };
}

function withoutRecord(state, reqId) {
  if (!state.streams.has(reqId)) return state;
  const streams = new Map(state.streams);
  streams.delete(reqId);
  return { ...state, streams };
}

function setWith(set, id, present) {
  if (id === null || id === undefined || set.has(id) === present) return set;
  const next = new Set(set);
  if (present) next.add(id);
  else next.delete(id);
  return next;
}

const markStreaming = (state, id, on) => ({ ...state, streamingConvIds: setWith(state.streamingConvIds, id, on) });
const markUnread = (state, id, on) => ({ ...state, unreadConvIds: setWith(state.unreadConvIds, id, on) });

const searchActive = (state) => state.historyResults !== null && state.historyResults !== undefined;
const historyAfterTurn = (state) => ({ type: 'history', mode: searchActive(state) ? 'redraw' : 'reload' });

const isReady = (a) => Boolean(a.fileId) && !a.uploading && !a.error;

function attachmentDescription(a) {
  const { fileId, url, name, mimeType, size, fileSizeFormatted, extension } = a;
  return { fileId, url, name, mimeType, size, fileSizeFormatted, extension };
}

// The foreground's reply: the last message when it is the assistant's.
function replyOf(state, reqId) {
  if (reqId !== state.foregroundReqId) return null;
  const msg = lastMessage(state);
  return msg && msg.role === 'assistant' ? msg : null;
}

// ---- the request body ----

export function streamBody(state, text, mentions, attachments) {
  const body = { message: text, surface: SURFACE, senderClientId: state.myClientId };
  if (mentions.length) body.mentions = mentions;
  if (attachments.length) body.attachments = attachments.map((a) => ({ fileId: a.fileId }));
  if (state.conversationId) body.conversationId = state.conversationId;
  if (state.model) body.model = state.model;
  return body;
}

// ---- send ----

function send(state, ev) {
  const text = textOf(ev.text).trim();
  const mentions = Array.isArray(ev.mentions) ? ev.mentions : [];
  const ready = state.pendingAttachments.filter(isReady);
  if (!text && !ready.length) return { state, effects: [] };
  if (text.length > MAX_MESSAGE_LENGTH) {
    return { state, effects: [{ type: 'toast', text: 'Message is too long (8192 character max).', kind: 'error' }] };
  }
  if (state.pendingAttachments.some((a) => a.uploading)) {
    return { state, effects: [{ type: 'toast', text: 'Please wait for uploads to finish.', kind: 'error' }] };
  }
  const effects = [];
  let s = state;
  if (s.sending) {
    const stopped = stop(s, { quiet: true });
    s = stopped.state;
    effects.push(...stopped.effects.filter((e) => e.type === 'cancel' || e.type === 'cancelPatches'));
  }
  effects.push({ type: 'clearComposer' });
  const body = streamBody(s, text, mentions, ready);
  const afterId = lastIdOf(s.messages);
  s = {
    ...s,
    pendingAttachments: [],
    messages: [
      ...s.messages,
      { role: 'user', content: text, mentions, attachments: ready.length ? ready.map(attachmentDescription) : null },
      { role: 'assistant', content: '', reasoning: '', streaming: true },
    ],
    sending: true,
    foregroundReqId: ev.reqId,
  };
  // The record also keeps what was sent, so that a failure of the turn,
  // shown or not, keeps the user's message.
  const record = {
    convId: s.conversationId, tempId: undefined, turnId: undefined, pendingBackground: false,
    sent: { content: text, mentions, afterId },
  };
  s = withRecord(s, ev.reqId, record);
  if (!s.conversationId && s.historyLoaded && !searchActive(s)) {
    const tempId = `pending-${ev.placeholderReqId}`;
    s = withRecord(s, ev.reqId, { tempId });
    s = { ...s, conversations: [{ id: tempId, title: 'New chat', updated_at: ev.nowIso }, ...s.conversations] };
    s = markStreaming(s, tempId, true);
    effects.push({ type: 'history', mode: 'redraw' });
  }
  effects.push({ type: 'render' });
  effects.push({ type: 'track', name: 'message_sent', props: { surface: SURFACE, length: text.length } });
  effects.push({ type: 'stream', reqId: ev.reqId, body });
  return { state: s, effects };
}

// ---- a failed turn ----

// The turn failed: the user's message stays, kept (an 'unsent' effect)
// until it is retried or the service turns out to have it. On the shown
// list the failed reply and the message before it carry the turn's key.
function keepFailedTurn(state, reqId, record, error) {
  if (!record?.sent) return { state, effects: [] };
  let s = state;
  const n = s.messages.length;
  if (reqId === s.foregroundReqId && n >= 2 && s.messages[n - 2].role === 'user' && s.messages[n - 1].failed) {
    const messages = s.messages.slice();
    messages[n - 2] = { ...messages[n - 2], unsentKey: reqId };
    messages[n - 1] = { ...messages[n - 1], unsentKey: reqId };
    s = { ...s, messages };
  }
  const entry = { key: reqId, content: record.sent.content, mentions: record.sent.mentions, error, afterId: record.sent.afterId };
  return { state: s, effects: [{ type: 'unsent', convId: record.convId ?? null, entry }] };
}

// ---- stop ----

function stop(state, { quiet = false } = {}) {
  if (!state.sending) return { state, effects: [] };
  if (!state.foregroundReqId) return { state: { ...state, sending: false }, effects: [] };
  const reqId = state.foregroundReqId;
  const effects = [{ type: 'cancel', reqId }, { type: 'cancelPatches' }];
  let s = state;
  const last = lastMessage(s);
  if (last && last.role === 'assistant' && last.streaming) {
    if (last.content) s = withLast(s, { streaming: false });
    else s = { ...s, messages: s.messages.slice(0, -1) };
  }
  const record = s.streams.get(reqId);
  if (record) {
    s = markStreaming(s, record.convId, false);
    s = dropPlaceholder(s, record);
    s = withoutRecord(s, reqId);
  }
  s = { ...s, sending: false, foregroundReqId: null };
  if (!quiet) {
    effects.push({ type: 'track', name: 'chat_stopped', props: { surface: SURFACE } });
    effects.push({ type: 'render' }, historyAfterTurn(s));
  }
  return { state: s, effects };
}

// Removes a record's placeholder history entry, if it still has one.
function dropPlaceholder(state, record) {
  if (!record?.tempId) return state;
  const s = markStreaming(state, record.tempId, false);
  const conversations = s.conversations.filter((c) => c.id !== record.tempId);
  return conversations.length === s.conversations.length ? s : { ...s, conversations };
}

// ---- the stream command settles ----

function settled(state, ev, failure) {
  const { reqId } = ev;
  const record = state.streams.get(reqId);
  let s = state;
  let placeholderRemoved = false;
  if (record) {
    s = markStreaming(s, record.convId, false);
    const before = s.conversations;
    s = dropPlaceholder(s, record);
    placeholderRemoved = s.conversations !== before;
    s = withoutRecord(s, reqId);
  }
  if (reqId === s.foregroundReqId) {
    const last = lastMessage(s);
    const kept = [];
    if (last && last.streaming) {
      if (failure !== null) s = withLast(s, { streaming: false, failed: true, content: `Something went wrong. ${failure}` });
      else if (!last.content) s = withLast(s, { streaming: false, failed: true, content: 'No response received.' });
      else s = withLast(s, { streaming: false });
      if (lastMessage(s).failed) {
        const out = keepFailedTurn(s, reqId, record, lastMessage(s).content);
        s = out.state;
        kept.push(...out.effects);
      }
    }
    s = { ...s, sending: false, foregroundReqId: null };
    const effects = [...kept, { type: 'cancelPatches' }, { type: 'render' }];
    if (failure === null) effects.push(historyAfterTurn(s));
    else if (placeholderRemoved) effects.push({ type: 'history', mode: 'redraw' });
    return { state: s, effects };
  }
  if (failure !== null) {
    // A turn taken away from the list (new chat, resume) failed: its
    // message shows with its conversation.
    const kept = record && !record.finished ? keepFailedTurn(s, reqId, record, `Something went wrong. ${failure}`).effects : [];
    return { state: s, effects: [...kept, { type: 'history', mode: 'redraw' }] };
  }
  // A turn that already finished in the foreground ("done", then the stream
  // stayed open for late events) is not a background turn: reloading its
  // conversation would wipe a reply the user has sent since.
  if (record && !record.finished) return finishedBackground(s, record.convId);
  return { state: s, effects: [] };
}

// ---- background turns ----

// A background turn of the conversation ended: reload it when it is shown,
// else mark it unread.
function finishedBackground(state, convId) {
  if (!convId) return { state, effects: [{ type: 'history', mode: 'redraw' }] };
  if (convId === state.conversationId) {
    return { state: markUnread(state, convId, false), effects: [{ type: 'resume', id: convId }] };
  }
  return { state: markUnread(state, convId, true), effects: [{ type: 'history', mode: 'iconsOrRedraw', convId }] };
}

// Asks the service to keep working on the turn without this page.
function handOff(state, reqId) {
  const record = reqId ? state.streams.get(reqId) : null;
  if (!record || record.finished) return { state, effects: [] };
  if (record.turnId) return { state, effects: [{ type: 'background', turnId: record.turnId }] };
  return { state: withRecord(state, reqId, { pendingBackground: true }), effects: [] };
}

function demote(state) {
  const { state: s, effects } = handOff(state, state.foregroundReqId);
  return { state: { ...s, foregroundReqId: null, sending: false }, effects: [...effects, { type: 'cancelPatches' }, { type: 'sendButton' }] };
}

// ---- stream events ----

const STREAM_EVENTS = {
  start(s, reqId, d, ev) {
    const effects = [];
    let record = s.streams.get(reqId);
    if (d.turnId !== undefined && d.turnId !== null) s = withRecord(s, reqId, { turnId: d.turnId });
    if (record.pendingBackground && d.turnId) {
      s = withRecord(s, reqId, { pendingBackground: false });
      effects.push({ type: 'background', turnId: d.turnId });
    }
    const convId = d.conversationId;
    if (!convId) return { state: s, effects };
    s = withRecord(s, reqId, { convId });
    s = markStreaming(s, convId, true);
    s = markUnread(s, convId, false);
    if (reqId === s.foregroundReqId) s = { ...s, conversationId: convId };
    record = s.streams.get(reqId);
    if (record.tempId) {
      s = dropPlaceholder(s, record);
      if (!s.conversations.some((c) => c.id === convId)) {
        s = { ...s, conversations: [{ id: convId, title: 'New chat', updated_at: ev.nowIso }, ...s.conversations] };
      }
      s = withRecord(s, reqId, { tempId: undefined });
      effects.push({ type: 'history', mode: 'redraw' });
    } else {
      effects.push({ type: 'history', mode: 'iconsOrRedraw', convId });
    }
    return { state: s, effects };
  },

  title(s, reqId, d) {
    const title = textOf(d.title);
    if (!title) return { state: s, effects: [] };
    const id = d.conversationId || s.streams.get(reqId).convId || s.conversationId;
    const conversations = s.conversations.map((c) => (c.id === id ? { ...c, title } : c));
    s = { ...s, conversations };
    return { state: s, effects: searchActive(s) ? [] : [{ type: 'history', mode: 'redraw' }] };
  },

  reasoning(s, reqId, d) {
    const reply = replyOf(s, reqId);
    const text = textOf(d.text);
    if (!reply?.streaming || !text) return { state: s, effects: [] };
    const redraw = !reply._thinkingShown || Boolean(reply.working);
    s = withLast(s, { working: null, reasoning: capReasoning((reply.reasoning || '') + text), _thinkingShown: true });
    return { state: s, effects: [redraw ? { type: 'render' } : { type: 'patch', part: 'reasoning' }] };
  },

  delta(s, reqId, d) {
    const reply = replyOf(s, reqId);
    const text = textOf(d.text);
    if (!reply?.streaming || !text) return { state: s, effects: [] };
    const redraw = !reply._streamedAny || Boolean(reply.working);
    s = withLast(s, { working: null, content: (reply.content || '') + text, _streamedAny: true });
    return { state: s, effects: [redraw ? { type: 'render' } : { type: 'patch', part: 'content', text }] };
  },

  tool(s, reqId, d) {
    const reply = replyOf(s, reqId);
    if (!reply?.streaming || d.phase !== 'start') return { state: s, effects: [] };
    const label = textOf(d.label);
    return { state: withLast(s, { working: label ? `Working: ${label}` : 'Working…' }), effects: [{ type: 'render' }] };
  },

  work(s, reqId, d, ev) {
    const reply = replyOf(s, reqId);
    if (!reply?.streaming || isBlank(d.label)) return { state: s, effects: [] };
    const patch = { work: appendWorkLabel(reply.work, d.label), working: null };
    if (!reply.workStart) patch.workStart = ev.nowMs;
    if (!isBlank(d.panelLabel)) patch.workLabel = d.panelLabel.trim();
    s = withLast(s, patch);
    const structural = Boolean(reply.working) || !reply.work?.length || Boolean(lastMessage(s).workLabel);
    return { state: s, effects: [structural ? { type: 'render' } : { type: 'patch', part: 'work' }] };
  },

  suggestions: cardEvent((d) => ({ suggestions: Array.isArray(d.suggestions) ? d.suggestions : null })),

  clarify: cardEvent((d) => {
    if (!d.plan && !Array.isArray(d.questions)) return null;
    return { clarify: { plan: textOf(d.plan), questions: Array.isArray(d.questions) ? d.questions : [] }, clarifyPicks: {} };
  }),

  connect_suggestion: (s) => ({ state: s, effects: [] }),

  github_link_suggested: cardEvent((d) => ({ githubLink: d })),

  browser_takeover: cardEvent((d) => ({
    browserTakeover: { reason: d.reason ?? null, shotUrl: d.shotUrl ?? null, label: d.label ?? null, note: d.note ?? null },
  })),

  desktop_frame(s, reqId, d) {
    const reply = replyOf(s, reqId);
    const frames = reply?.desktopFrames || [];
    if (!reply || frames.length >= FRAMES_MAX || !d.shotUrl) return { state: s, effects: [] };
    const shotUrl = String(d.shotUrl);
    const caption = textOf(d.caption);
    s = withLast(s, { desktopFrames: [...frames, shotUrl], desktopCaptions: [...(reply.desktopCaptions || []), caption] });
    return { state: s, effects: [{ type: 'render' }, { type: 'frame', shotUrl, caption }] };
  },

  mcp_tool_choice: cardEvent((d) => (Array.isArray(d.choices) && d.choices.length ? { mcpToolChoice: d.choices } : null)),

  task_created: cardEvent((d, reply) => {
    const list = reply.tasksCreated || [];
    if (!d.id || list.some((t) => t.id === d.id)) return null;
    return { tasksCreated: [...list, { id: d.id, title: textOf(d.title) }] };
  }),

  page_created: cardEvent((d, reply) => {
    const list = reply.pagesCreated || [];
    if (!d.id || list.some((p) => p.id === d.id)) return null;
    return { pagesCreated: [...list, { id: d.id, title: textOf(d.title), slug: textOf(d.slug), url: textOf(d.url) }] };
  }),

  task_proposal: cardEvent((d) => {
    if (!Array.isArray(d.tasks) || !d.tasks.length) return null;
    const tasks = d.tasks.map((t) => {
      const task = eventData(t);
      return { title: task.title, description: task.description, priority: task.priority ?? null };
    });
    return {
      taskProposal: {
        tasks, projectId: d.projectId, pageId: d.pageId ?? null, pageTitle: textOf(d.pageTitle), pageUrl: textOf(d.pageUrl),
        committed: false, committedCount: 0,
      },
    };
  }),

  runbook_proposal: cardEvent((d) => (d.proposal ? { runbookProposal: { proposal: d.proposal } } : null)),

  github_setup: cardEvent((d) => (d.mode ? { githubSetup: { mode: d.mode, url: textOf(d.url) } } : null)),

  retract(s, reqId) {
    const reply = replyOf(s, reqId);
    if (!reply?.streaming) return { state: s, effects: [] };
    return { state: withLast(s, { content: '', _streamedAny: false }), effects: [{ type: 'cancelPatches' }, { type: 'render' }] };
  },

  ad: cardEvent((d) => (d.impUrl ? { ad: d } : null)),

  notice(s, reqId, d) {
    const text = textOf(d.text);
    return { state: s, effects: text ? [{ type: 'toast', text, kind: 'info' }] : [] };
  },

  done(s, reqId, d) {
    if (d.conversationId) s = withRecord(s, reqId, { convId: d.conversationId });
    const record = s.streams.get(reqId);
    s = markStreaming(s, record.convId, false);
    const effects = [{ type: 'cancelPatches' }];
    const track = { type: 'track', name: 'ai_response_received', props: { surface: SURFACE } };
    if (reqId !== s.foregroundReqId) {
      const out = finishedBackground(withoutRecord(s, reqId), record.convId);
      return { state: out.state, effects: [...effects, ...out.effects, track] };
    }
    s = withRecord(s, reqId, { finished: true });
    if (record.convId) s = markUnread({ ...s, conversationId: record.convId }, record.convId, false);
    const reply = replyOf(s, reqId);
    if (reply) {
      const patch = { model: d.model ?? null };
      if (reply.streaming) {
        patch.streaming = false;
        // A final text other than the streamed one is drawn afresh.
        if (typeof d.reply === 'string' && d.reply && d.reply !== reply.content) {
          patch.content = d.reply;
          patch._replaced = true;
        }
      }
      if (d.costMicros !== undefined && d.costMicros !== null) patch.cost_micros = d.costMicros;
      s = withLast(s, patch);
    }
    s = { ...s, sending: false };
    effects.push({ type: 'render' }, { type: 'history', mode: 'redraw' }, track);
    return { state: s, effects };
  },

  error(s, reqId, d) {
    const record = s.streams.get(reqId);
    s = markStreaming(s, record.convId, false);
    s = withoutRecord(s, reqId);
    const effects = [{ type: 'cancelPatches' }];
    const failure = `Something went wrong. ${textOf(d.error)}`;
    if (reqId === s.foregroundReqId) {
      const reply = replyOf(s, reqId);
      if (reply?.streaming) {
        s = withLast(s, { streaming: false, failed: true, content: failure });
        const out = keepFailedTurn(s, reqId, record, failure);
        s = out.state;
        effects.push(...out.effects);
      }
      s = { ...s, sending: false, foregroundReqId: null };
      effects.push({ type: 'render' }, { type: 'history', mode: 'icons' });
      return { state: s, effects };
    }
    if (!record.finished) effects.push(...keepFailedTurn(s, reqId, record, failure).effects);
    effects.push({ type: 'history', mode: 'icons' });
    // A demoted turn that failed still tells the user: its conversation is
    // reloaded when shown, else marked unread.
    if (!record.finished) {
      const out = finishedBackground(s, record.convId);
      return { state: out.state, effects: [...effects, ...out.effects] };
    }
    return { state: s, effects };
  },
};

// An event that sets agent-action card fields on the foreground's reply;
// `fields(data, reply)` gives the fields, or null for no change.
function cardEvent(fields) {
  return (s, reqId, d) => {
    const reply = replyOf(s, reqId);
    if (!reply) return { state: s, effects: [] };
    const patch = fields(d, reply);
    if (!patch) return { state: s, effects: [] };
    return { state: withLast(s, patch), effects: [{ type: 'render' }] };
  };
}

function streamEvent(state, ev) {
  const payload = eventData(ev.payload);
  const reqId = payload.request_id;
  if (!state.streams.has(reqId)) return { state, effects: [] };
  const handler = Object.hasOwn(STREAM_EVENTS, payload.event) ? STREAM_EVENTS[payload.event] : null;
  if (!handler) return { state, effects: [] };
  return handler(state, reqId, eventData(payload.data), ev);
}

// ---- the retry of a failed reply ----

// The turn to send again: the text and mentions of the user message before
// the last failed reply, and the messages without that pair; null when
// there is nothing to retry.
export function retryPlan(messages) {
  let i = messages.length - 1;
  while (i >= 0 && !(messages[i].role === 'assistant' && messages[i].failed)) i -= 1;
  if (i < 1 || messages[i - 1].role !== 'user') return null;
  const user = messages[i - 1];
  const key = messages[i].unsentKey || user.unsentKey || null;
  return { messages: messages.slice(0, i - 1), text: user.content || '', mentions: user.mentions || [], key };
}

// ---- the step ----

export function step(state, event) {
  switch (event.type) {
    case 'send': return send(state, event);
    case 'stop': return stop(state);
    case 'resolved': return settled(state, event, null);
    case 'rejected': return settled(state, event, textOf(event.error));
    case 'stream': return streamEvent(state, event);
    case 'demote': return demote(state);
    case 'background': return handOff(state, state.foregroundReqId);
    case 'finishedBackground': return finishedBackground(state, event.convId);
    default: return { state, effects: [] };
  }
}
