// What changes a runbook, plugged into the list and detail views: the
// new/edit dialog, the steps list, the model menu, the add-task dialog,
// the triggers, the info pop-overs and the templates.
import { setRunbookHooks } from './hooks.js';
import { pending, shownRunbookId } from './store.js';
import { loadList } from './list.js';
import { openDetail, renderHeader, renderSteps } from './detail.js';
import { openRunbookEditor } from './editor.js';
import { removeStep, setMustComplete, setStepModel, stepsMarkup, wireSortable, openStepTask } from './steps.js';
import { closeModelMenu, followScroll, insideModelMenu, openModelMenu, relabelButtons } from './model-menu.js';
import { openAddTaskDialog } from './add-task.js';
import { openTriggersDialog } from './triggers.js';
import { closeInfoPopover, insideInfoPopover, openDocs, toggleInfoPopover } from './info.js';
import { onDialogClose } from './dialog.js';
import { openTemplatesDialog } from './templates.js';
import * as chat from '../chat/index.js';

const redrawSteps = () => {
  renderSteps();
  renderHeader();
};
const reloadList = () => loadList(openDetail);
const viewHooks = { openDetail, reloadList, renderHeader };

setRunbookHooks({
  openNewEditor: ({ inbox = null } = {}) => openRunbookEditor({ inbox }, viewHooks),
  openEditEditor: (detail) => detail?.runbook && openRunbookEditor({ runbook: detail.runbook, fromDetail: true }, viewHooks),
  openTriggers: (detail) => openTriggersDialog(detail, (id) => { if (shownRunbookId() === id) openDetail(id); }),
  openAddTask: (detail) => openAddTaskDialog(detail, redrawSteps),
  openTemplates: openTemplatesDialog,
  stepsMarkup,
  stepsRendered: () => wireSortable(redrawSteps, openDetail),
  refreshStepModels: () => chat.loadModelCatalog?.().then(relabelButtons),
  modelName: (id) => (chat.modelName ? chat.modelName(id) : null),
  modelIcon: (id) => (chat.providerIconMarkup ? chat.providerIconMarkup(id) : ''),
  closeInfoPopover,
});

onDialogClose(() => closeInfoPopover());

// Delegated clicks of the editor's parts; true when one was taken.
export function onEditingClick(e) {
  const t = e.target;
  if (!t?.closest) return false;
  let el;
  if ((el = t.closest('[data-rbk-info]'))) return (toggleInfoPopover(el), true);
  if (!insideInfoPopover(t)) closeInfoPopover();
  if ((el = t.closest('[data-rbk-docs]'))) return (openDocs(el.getAttribute('data-rbk-docs')), true);
  if ((el = t.closest('[data-rbk-step-model]'))) {
    openModelMenu(el, (stepId, model) => setStepModel(stepId, model, redrawSteps));
    return true;
  }
  if (!insideModelMenu(t)) closeModelMenu();
  if (!t.closest('#runbooks-root')) return false;
  if ((el = t.closest('[data-rbk-remove]'))) return (removeStep(el, redrawSteps), true);
  if ((el = t.closest('[data-rbk-open-task]'))) return (openStepTask(el.getAttribute('data-rbk-open-task')), true);
  return false;
}

export function onEditingChange(e) {
  const box = e.target?.closest?.('[data-rbk-must]');
  if (box && box.closest('#runbooks-root')) setMustComplete(box, redrawSteps);
}

export const editingListeners = {
  scroll: followScroll,
  resize: closeModelMenu,
};

// Opens the new-runbook dialog for an e-mail inbox: through the list load, as
// when the inboxes panel switches here.
export function newRunbookForInbox(inbox) {
  pending.inbox = inbox;
}

