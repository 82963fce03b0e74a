// The Pages panel's page keys: Escape leaves focus mode; N new page,
// S search, D delete, ? the shortcuts card while no confirm dialog is open.
export function pageKeys({ inFocusMode, exitFocusMode, create, deleteOpen, toggleShortcutsCard }) {
  return [
    {
      order: 20,
      handle(e, ctx) {
        if (ctx.mod || e.key !== 'Escape' || ctx.panel !== 'pages' || inFocusMode() !== true) return false;
        e.preventDefault();
        exitFocusMode();
        return true;
      },
    },
    {
      order: 60,
      handle(e, ctx) {
        if (!ctx.plain || ctx.editable || ctx.panel !== 'pages' || ctx.modalShown('modal-confirm')) return false;
        const key = e.key;
        if (key === 'n' || key === 'N') {
          e.preventDefault();
          create();
        } else if (key === 's' || key === 'S') {
          e.preventDefault();
          document.getElementById('pg-search')?.focus();
        } else if (key === 'd' || key === 'D') {
          e.preventDefault();
          deleteOpen();
        } else if (key === '?') {
          e.preventDefault();
          toggleShortcutsCard();
        }
        return true;
      },
    },
  ];
}
