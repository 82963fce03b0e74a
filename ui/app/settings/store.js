// settingsStore: what the Settings page keeps between its renderings.
import { createStore } from '../core/store.js';

export const settingsStore = createStore({
  phoneData: null, // the last answer of GET /app/phone/numbers
  pendingPhone: null, // the number a code was last requested for
  pendingEmail: null, // the address a code was last requested for
  emails: [], // the verified notification addresses last loaded
  updateAvailable: false,
  finderActionInstalled: null, // macOS only
});
