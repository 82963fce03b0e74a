// The page's import map: no module of ui/app reaches itself again through
// its imports, each layer imports only those below it (the core, then auth,
// then the shell, then the features), and a feature reaches another only
// through that one's index.js. Read from the sources, so a new import that
// breaks the order fails here rather than in a tangle found later.
import fs from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';

const UI = path.resolve(__dirname, '../..');
const APP = path.join(UI, 'app');

// Static imports and re-exports (also bare `import './x.js'`) and dynamic
// import('...') with a literal specifier.
const IMPORT = /(?:^|[\n;])[ \t]*(?:import|export)\s+(?:[^'"`;]*?\sfrom\s*)?['"]([^'"]+)['"]|\bimport\(\s*['"]([^'"]+)['"]\s*\)/g;

function specifiers(source) {
  return [...source.matchAll(IMPORT)].map((m) => m[1] ?? m[2]);
}

// {file: source} (absolute paths) -> {file: [imported module files]}; only
// the page's own scripts count, not packages, styles or assets.
function importGraph(sources) {
  const graph = new Map();
  for (const [file, source] of Object.entries(sources)) {
    const targets = specifiers(source)
      .filter((s) => s.startsWith('.'))
      .map((s) => path.resolve(path.dirname(file), s.split('?')[0]))
      .filter((t) => /\.m?js$/.test(t));
    graph.set(file, [...new Set(targets)]);
  }
  return graph;
}

// Where a module sits: its layer's rank and, for a feature, its name.
function placeOf(file) {
  const rel = path.relative(APP, file).split(path.sep);
  if (rel[0] === '..') {
    const lib = path.relative(path.join(UI, 'lib'), file);
    return lib.startsWith('..') ? { layer: 'outside', rank: -1 } : { layer: 'lib', rank: 0 };
  }
  if (rel.length === 1) {
    if (rel[0] === 'bridge.js') return { layer: 'bridge', rank: 1 };
    if (rel[0] === 'main.js' || rel[0] === 'features.js') return { layer: 'wiring', rank: 6 };
    return { layer: 'unplaced', rank: -1 };
  }
  const rank = { core: 2, auth: 3, shell: 4 }[rel[0]];
  if (rank) return { layer: rel[0], rank };
  return { layer: 'feature', rank: 5, feature: rel[0], index: rel.length === 2 && rel[1] === 'index.js' };
}

// Every import that runs up the layers, into another feature's inner files,
// or out of the page (ui/lib aside).
function layerViolations(graph, name = (f) => path.relative(APP, f)) {
  const found = [];
  for (const [from, targets] of graph) {
    const a = placeOf(from);
    if (a.rank < 0) {
      found.push(`${name(from)}: not in a layer`);
      continue;
    }
    for (const to of targets) {
      const b = placeOf(to);
      const arrow = `${name(from)} -> ${name(to)}`;
      if (b.rank < 0) found.push(`${arrow}: outside the page's layers`);
      else if (b.rank > a.rank) found.push(`${arrow}: runs up from ${a.layer} to ${b.layer}`);
      else if (a.feature && b.feature && a.feature !== b.feature && !b.index) found.push(`${arrow}: past ${b.feature}'s index.js`);
    }
  }
  return found.sort();
}

// The circles: every group of modules that reach each other (Tarjan's
// strongly connected components), and a module importing itself.
function importCircles(graph, name = (f) => path.relative(APP, f)) {
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const circles = [];
  let next = 0;
  const visit = (v) => {
    index.set(v, next);
    low.set(v, next);
    next += 1;
    stack.push(v);
    onStack.add(v);
    for (const w of graph.get(v) || []) {
      if (!graph.has(w)) continue;
      if (!index.has(w)) {
        visit(w);
        low.set(v, Math.min(low.get(v), low.get(w)));
      } else if (onStack.has(w)) low.set(v, Math.min(low.get(v), index.get(w)));
    }
    if (low.get(v) !== index.get(v)) return;
    const group = [];
    let w;
    do {
      w = stack.pop();
      onStack.delete(w);
      group.push(w);
    } while (w !== v);
    if (group.length > 1 || (graph.get(v) || []).includes(v)) circles.push(group.map(name).sort().join(' <-> '));
  };
  for (const v of graph.keys()) if (!index.has(v)) visit(v);
  return circles.sort();
}

function pageSources() {
  const sources = {};
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(p);
      else if (/\.m?js$/.test(entry.name)) sources[p] = fs.readFileSync(p, 'utf8');
    }
  };
  walk(APP);
  return sources;
}

const inApp = (files) => Object.fromEntries(Object.entries(files).map(([f, s]) => [path.join(APP, f), s]));

describe('reading the imports', () => {
  it.each([
    ['a named import over lines', "import {\n  a,\n  b,\n} from './x.js';", ['./x.js']],
    ['a bare import and a re-export', "import './a.js';\nexport { b } from '../b.js';", ['./a.js', '../b.js']],
    ['a dynamic import', "const m = await import('./lazy.js');", ['./lazy.js']],
    ['packages and styles alike', "import DOMPurify from 'dompurify';\nimport css from './x.css?inline';", ['dompurify', './x.css?inline']],
    ['no import in a string or a word', "const t = 'import me'; reimport('./no.js');", []],
  ])('finds %s', (_, source, expected) => {
    expect(specifiers(source)).toEqual(expected);
  });
});

describe('the checks on a small page', () => {
  it('finds a circle within a feature and one across two features, not a chain', () => {
    const graph = importGraph(inApp({
      'mail/panel.js': "import { open } from './quick.js';",
      'mail/quick.js': "import { load } from './panel.js';",
      'mail/index.js': "import './panel.js';",
      'stash/index.js': "import { list } from '../projects/index.js';",
      'projects/index.js': "import { open } from '../stash/index.js';",
      'core/a.js': "import './b.js';",
      'core/b.js': "import '../bridge.js';",
      'bridge.js': '',
    }));
    expect(importCircles(graph)).toEqual(['mail/panel.js <-> mail/quick.js', 'projects/index.js <-> stash/index.js']);
  });

  it('flags imports up the layers, past an index.js and out of the page', () => {
    const graph = importGraph(inApp({
      'core/proxy.js': "import { refresh } from '../auth/session.js';",
      'auth/start.js': "import { switchPanel } from '../shell/panels.js';",
      'shell/panels.js': "import { x } from '../chat/index.js';",
      'computer/panel.js': "import { a } from '../chat/address.js';\nimport { b } from '../chat/index.js';\nimport { c } from '../core/text.js';",
      'themes/paint.js': "import { presets } from '../../lib/theme-presets/index.js';",
      'tasks/x.js': "import { t } from '../../test/unit/bridge-double.js';",
      'main.js': "import './features.js';\nimport './auth/start.js';",
      'helpers.js': '',
    }));
    expect(layerViolations(graph)).toEqual([
      'auth/start.js -> shell/panels.js: runs up from auth to shell',
      "computer/panel.js -> chat/address.js: past chat's index.js",
      'core/proxy.js -> auth/session.js: runs up from core to auth',
      'helpers.js: not in a layer',
      'shell/panels.js -> chat/index.js: runs up from shell to feature',
      "tasks/x.js -> ../test/unit/bridge-double.js: outside the page's layers",
    ]);
  });
});

describe('the page under ui/app', () => {
  const graph = importGraph(pageSources());

  it('reads the whole page', () => {
    expect(graph.size).toBeGreaterThan(100);
    expect(graph.get(path.join(APP, 'main.js'))).toContain(path.join(APP, 'features.js'));
  });

  it('has no import circle', () => {
    expect(importCircles(graph)).toEqual([]);
  });

  it('imports only down its layers, and across features only through index.js', () => {
    expect(layerViolations(graph)).toEqual([]);
  });
});
