// One menu's search: each keystroke replaces the waiting search and takes a
// new request number; only the answer of the latest number counts, and only
// while the menu is still open, so answers arriving out of order never
// overwrite newer results.
import { MENTION_SEARCH_DELAY_MS, mentionAnswer } from './mention-rules.js';

// `request(query)` answers the service's JSON. `setTimer`/`clearTimer` are
// the page's timers unless a test gives its own.
export function createMentionSearch({ request, delay = MENTION_SEARCH_DELAY_MS, setTimer = setTimeout, clearTimer = clearTimeout }) {
  let latest = 0;
  let timer = null;

  function cancel() {
    if (timer !== null) clearTimer(timer);
    timer = null;
  }

  // Starts a search for `query`; answers the request number it took.
  // onResults({results, recent}) or onFail() runs for the latest answer
  // while isOpen() holds; anything else is dropped.
  function start(query, { isOpen, onResults, onFail }) {
    cancel();
    latest += 1;
    const id = latest;
    timer = setTimer(async () => {
      timer = null;
      let answer;
      try {
        answer = mentionAnswer(await request(query));
      } catch {
        if (id === latest && isOpen()) onFail();
        return;
      }
      if (id === latest && isOpen()) onResults(answer);
    }, delay);
    return id;
  }

  return {
    start,
    cancel,
    get latest() {
      return latest;
    },
  };
}
