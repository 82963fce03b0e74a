// Loaded only into the test harness build of the page: hands the browser
// tests the page's own pass-through wrappers, so two features can fail at
// the same moment without the features themselves being built here.
import { tasksRequest, quickChatRequest, gleanwireRequest, pagesRequest } from '../../../app/core/proxy.js';
import { renderedContentHost } from '../../../app/core/sanitize.js';
import './sample-feature.js';

window.__bfTest = { tasksRequest, quickChatRequest, gleanwireRequest, pagesRequest, renderedContentHost };
