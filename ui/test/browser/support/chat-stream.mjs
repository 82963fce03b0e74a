// The chat on a scripted bridge: the panel ready to type in, a message sent
// to an open stream command, and stream payloads emitted as the native side
// would. Tests whose bridge keeps each quick_chat_stream call in
// `bridge.streams` share these.
import { appShown, until } from './fixtures.mjs';

export async function openChat(open, bridge, options) {
  const page = await open(bridge, options);
  await appShown(page);
  await page.waitForSelector('#qc-input');
  return page;
}

export async function sendMessage(page, bridge, text) {
  const before = bridge.streams.length;
  await page.click('#qc-input');
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
  await until(() => bridge.streams.length > before, 'the stream command');
  return bridge.streams[bridge.streams.length - 1];
}

export function emitAll(page, requestId, events) {
  return page.evaluate(([id, list]) => {
    for (const [event, data] of list) window.__corvane_emit('quick-chat-stream', { request_id: id, event, data });
  }, [requestId, events]);
}
