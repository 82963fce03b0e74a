// The runbook style block, injected once as <style id="rbk-desktop-styles">:
// it also styles the task, text-message and template dialogs of other
// features that use the runbook dialog frame.
import css from './runbooks.css?inline';

export function injectRunbookStyles() {
  if (document.getElementById('rbk-desktop-styles')) return;
  const style = document.createElement('style');
  style.id = 'rbk-desktop-styles';
  style.textContent = css;
  document.head.appendChild(style);
}
