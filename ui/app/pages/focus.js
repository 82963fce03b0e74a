// Focus mode's effect outside the panel: the application sidebar collapses
// while it lasts and comes back as the user left it.
import { restoreSidebarLayout } from '../sidebar/index.js';

export function applyFocusChrome(on) {
  if (on) {
    document.querySelector('.app-body')?.classList.add('sidebar-collapsed');
    document.getElementById('app-sidebar-toggle')?.classList.add('active');
  } else {
    restoreSidebarLayout();
  }
}
