// The chat's page key: "c" starts a new chat, unless the user is typing or
// a dialog is in the way.
export function chatKeys({ newChat }) {
  return [{
    order: 50,
    handle(e, ctx) {
      if (ctx.mod || (e.key !== 'c' && e.key !== 'C')) return false;
      if (e.altKey || ctx.editable) return true; // a plain letter: the web view types it
      if (!ctx.displayShown('quick-invoke-overlay') && !ctx.modalShown('modal-confirm') &&
          !document.querySelector('.task-modal-overlay')) {
        e.preventDefault();
        newChat();
      }
      return true;
    },
  }];
}
