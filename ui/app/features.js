// The page's features, in the order they register: hooks, keys of equal
// order and services of equal order run in this order.
import './themes/index.js';
import './sidebar/index.js';
import './chat/index.js';
import './tasks/index.js';
import './files/index.js';
import './agents/index.js';
import './alerts/index.js';
import './omnisearch/index.js';
import './settings/index.js';
import './apps/index.js';
import './pages/index.js';
import './stash/index.js';
import './projects/index.js';
import './runbooks/index.js';
import './mailboxes/index.js';
import './computer/index.js';
