// Registers the editor, toolbar and their dialogs with the board's hub and
// the page's handler table.
import { register } from '../core/registry.js';
import { extendTaskHub } from './hub.js';
import { toolbarMarkup, wireToolbar, tasksOnSearchInput, tasksClearFilters, tasksToggleHideDone, tasksToggleHideLater } from './toolbar.js';
import { renderShortcutsCard, tasksToggleShortcutsCard, tasksSetShortcutsDismissed, tasksShortcutClick } from './shortcuts.js';
import { tasksConfirmClear } from './clear-tasks.js';
import { tasksOpenExport, tasksCloseExport, tasksRunExport } from './export-dialog.js';
import { tasksOpenSettings, tasksCloseSettings, tasksSettingsClear } from './settings-dialog.js';
import {
  tasksOpenEditor, renderEditor, tasksCloseEditor, hasUnsavedEdits, tasksRequestCloseEditor, tasksSaveFromEditor,
  tasksRefreshOpenTask, tasksToggleModalExpand, tasksTogglePin, tasksCopyTaskId, tasksToggleCreated, tasksOpenEditorForRunbook, wireLeaveGuard,
} from './editor.js';
import { tasksOpenShareDialog, tasksCloseShareDialog } from './share.js';
import { tasksOnDescInput, tasksToggleDescMarkdown, tasksDescPreviewClick, tasksImproveDescription, tasksUndoDescImprove, tasksToggleDescDictation } from './desc-tools.js';
import { tasksDeleteFromEditor, tasksDuplicateFromEditor } from './delete-duplicate.js';
import { loadComments, tasksAddCommentSubmit } from './comments.js';
import { tasksOpenAttachment, tasksDetachAttachment, tasksUnstagePendingAttachment } from './attachments.js';
import { tasksOpenAttachPicker, tasksCloseAttachPicker, tasksAttachToggle, tasksAttachConfirm, tasksUploadAndAttach } from './attach-picker.js';

extendTaskHub({
  toolbarMarkup: () => toolbarMarkup(),
  wireToolbar,
  renderShortcutsCard,
  toggleShortcutsCard: tasksToggleShortcutsCard,
  openEditor: (id) => {
    wireLeaveGuard();
    return tasksOpenEditor(id);
  },
  reopenEditor: (id) => tasksOpenEditor(id),
  renderEditor,
  closeEditor: tasksCloseEditor,
  hasUnsavedEdits,
  reloadComments: (id) => loadComments(id),
});

register({
  name: 'task-editor',
  handlers: {
    tasksOnSearchInput, tasksClearFilters, tasksToggleHideDone, tasksToggleHideLater, tasksConfirmClear,
    tasksOpenExport, tasksCloseExport, tasksRunExport, tasksOpenSettings, tasksCloseSettings, tasksSettingsClear,
    tasksSetShortcutsDismissed, tasksToggleShortcutsCard, tasksShortcutClick,
    tasksRequestCloseEditor, tasksCloseEditor, tasksSaveFromEditor: (id) => tasksSaveFromEditor(id ?? null),
    tasksRefreshOpenTask, tasksToggleModalExpand, tasksTogglePin, tasksCopyTaskId, tasksToggleCreated,
    tasksOpenShareDialog, tasksCloseShareDialog, tasksOpenEditorForRunbook,
    tasksOnDescInput, tasksToggleDescMarkdown, tasksDescPreviewClick, tasksImproveDescription, tasksUndoDescImprove, tasksToggleDescDictation,
    tasksDeleteFromEditor, tasksDuplicateFromEditor, tasksAddCommentSubmit,
    tasksOpenAttachPicker, tasksCloseAttachPicker, tasksAttachToggle, tasksAttachConfirm, tasksUploadAndAttach,
    tasksOpenAttachment, tasksDetachAttachment, tasksUnstagePendingAttachment,
  },
});
