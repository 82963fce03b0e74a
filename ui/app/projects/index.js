// Projects: the panel, the assign picker other panels use, the list of
// projects for their filters, and the project templates.
import { register } from '../core/registry.js';
import { switchPanel } from '../shell/panels.js';
import * as api from './api.js';
import { projectStore } from './store.js';
import { PANEL_MARKUP } from './views.js';
import { bootProjects, openDashboard, setPanelDialogs } from './panel.js';
import { openProjectDialog, openDeleteDialog, forgetWizardStart } from './dialogs.js';
import { openAddDialog } from './add-dialog.js';
import { closeProjectDialog } from './dialog-frame.js';
import { projectsAssignPicker, closeAssignPicker } from './assign-picker.js';
import { openItemInPanel } from './open-item.js';
import { startChatWith } from './handover.js';
import { setChatHooks } from '../chat/index.js';
import {
  projectTemplatesProbe, projectTemplatesState, projectTemplatesPickerMarkup, quickChatToggleProjTmplMenu,
  pjtOpenBrowse, pjtOpenPreflight, pjtAppsChanged, quickMenuCloser, templateDialogKey, forgetTemplates,
} from './templates.js';

export {
  projectStore, projectsAssignPicker, openItemInPanel, projectTemplatesProbe, projectTemplatesState,
  projectTemplatesPickerMarkup, startChatWith,
};

setPanelDialogs({ openProjectDialog, openDeleteDialog, openAddDialog });

// The composer's project-templates picker and the probe the chat runs at
// its first render.
setChatHooks({ projectTemplatesMarkup: projectTemplatesPickerMarkup, projectTemplatesProbe });

// The projects for other panels' filters; never fails (an empty list instead).
export async function listProjectsForFilter() {
  try {
    const answer = await api.fetchProjects();
    return Array.isArray(answer?.projects) ? answer.projects.filter((p) => p && p.id != null) : [];
  } catch {
    return [];
  }
}

// A stash item filed into a project, or taken out (it may be in several).
export const addStashToProject = (projectId, itemId) => api.stashIn(projectId, itemId);
export const removeStashFromProject = (projectId, itemId) => api.stashOut(projectId, itemId);

let booting = null;
function boot() {
  booting = bootProjects();
  return booting;
}

// Shows the panel and opens one project's dashboard.
export async function openProjectDashboard(id) {
  switchPanel('projects');
  await booting;
  return openDashboard(id);
}

// Shows the panel with the new-project dialog, the name already typed.
export async function openNewProjectDialog(name = '') {
  switchPanel('projects');
  await booting;
  const overlay = openProjectDialog({ mode: 'new' });
  const field = overlay.querySelector('#prj-f-name');
  if (name && field) {
    field.value = name;
    field.focus();
  }
}

register({
  name: 'projects',
  handlers: {
    projectsAssignPicker, pjtOpenBrowse, pjtOpenPreflight, quickChatToggleProjTmplMenu,
    projectsOpenDashboard: openProjectDashboard, projectsOpenNewDialog: openNewProjectDialog,
    projectTemplatesProbe, pjtAppsChanged, listProjectsForFilter,
  },
  panels: { projects: { render: () => PANEL_MARKUP, load: boot, leave: () => { closeProjectDialog(); closeAssignPicker(); } } },
  keys: [templateDialogKey],
  closers: [quickMenuCloser],
  hooks: {
    signedOut() {
      closeProjectDialog();
      closeAssignPicker();
      forgetTemplates();
      forgetWizardStart();
      projectStore.reset();
    },
  },
});
