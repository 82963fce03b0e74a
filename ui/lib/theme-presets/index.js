// The service's theme variables and the page's colour tokens they paint.
// The pre-paint script in index.html carries a copy of this table, since it
// runs before any module loads; a unit test keeps the two in step.
export const THEME_WEB_TO_DESKTOP = [
  ['--bg-primary', '--bg'],
  ['--bg-secondary', '--surface'],
  ['--bg-tertiary', '--surface-2'],
  ['--text-primary', '--text'],
  ['--text-secondary', '--text-muted'],
  ['--accent', '--accent'],
  ['--accent-hover', '--accent-hover'],
  ['--border', '--border'],
  ['--success', '--success'],
  ['--warning', '--warn'],
  ['--error', '--danger'],
  ['--spark', '--spark'],
  ['--spark-soft', '--spark-soft'],
];

export const THEME_MODES = ['auto', 'light', 'dark'];
