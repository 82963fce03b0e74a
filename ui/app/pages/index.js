// Pages (not built yet): its keys are wired.
import { register } from '../core/registry.js';
import { pageKeys } from './keys.js';

const noop = () => undefined;

register({
  name: 'pages',
  keys: pageKeys({ inFocusMode: () => false, exitFocusMode: noop, create: noop, deleteOpen: noop, toggleShortcutsCard: noop }),
});
