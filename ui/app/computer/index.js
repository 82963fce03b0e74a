// The Computer panel: the user's remote computer, embedded.
import { register } from '../core/registry.js';
import { injectStyle } from '../core/style-block.js';
import css from './computer.css?inline';
import { computerPanelMarkup } from './markup.js';
import { openComputer, leaveComputer, probeComputer, closeComputer } from './panel.js';

register({
  name: 'computer',
  panels: {
    computer: {
      render: () => {
        injectStyle('computer-style-block', css);
        return computerPanelMarkup();
      },
      load: () => openComputer(),
      leave: () => leaveComputer(),
    },
  },
  hooks: {
    signedIn: () => probeComputer(),
    signedOut: () => {
      closeComputer();
      document.getElementById('sidebar-item-computer')?.classList.add('hidden');
    },
  },
});
