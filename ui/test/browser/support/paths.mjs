// Where the browser tests find the built page and keep what they make.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const UI_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const DIST_DIR = path.join(UI_ROOT, 'dist');
export const HARNESS_DIR = path.join(UI_ROOT, 'test-results', 'harness-dist');
export const SHOTS_DIR = path.join(UI_ROOT, 'test-results', 'screenshots');
