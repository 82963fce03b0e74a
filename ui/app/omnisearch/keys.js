// The search palette's and quick entry's page keys: Ctrl/Cmd+K opens the
// search, Ctrl/Cmd+Shift+C the quick entry; Escape closes the search when it
// is open (first of all Escape handlers) and the quick entry otherwise (last).
export function omnisearchKeys({ showOmnisearch, hideOmnisearch, showQuickInvoke, hideQuickInvoke }) {
  return [
    {
      order: 10,
      handle(e, ctx) {
        if (ctx.mod) {
          if (e.key === 'k' || e.key === 'K') {
            e.preventDefault();
            showOmnisearch();
            return true;
          }
          if (e.shiftKey && (e.key === 'c' || e.key === 'C')) {
            e.preventDefault();
            showQuickInvoke();
            return true;
          }
          return false;
        }
        if (e.key === 'Escape' && ctx.displayShown('omnisearch-overlay')) {
          e.preventDefault();
          hideOmnisearch();
          return true;
        }
        return false;
      },
    },
    {
      order: 40,
      handle(e, ctx) {
        if (ctx.mod || e.key !== 'Escape') return false;
        hideQuickInvoke();
        return true;
      },
    },
  ];
}
