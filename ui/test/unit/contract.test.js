// The page's contract with its skeleton and with the native side: once all
// features are loaded, every handler the skeleton calls inline and every
// event the native side emits has exactly one owner. A misspelt name fails
// here instead of being silently ignored at run time.
import fs from 'node:fs';
import path from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { eventOwner, handlerOwner, registeredFeatures } from '../../app/core/registry.js';

const root = path.resolve(__dirname, '../..');
const html = fs.readFileSync(path.join(root, 'index.html'), 'utf8');
const nativeEvents = fs.readFileSync(path.join(root, '../src/platform/page_events.h'), 'utf8');

// Every function an inline on...="" attribute calls by its bare name.
function inlineHandlerNames(markup) {
  const names = new Set();
  for (const [, code] of markup.matchAll(/\son[a-z]+="([^"]*)"/g)) {
    for (const [, name] of code.matchAll(/(?<![\w$.])([A-Za-z_$][\w$]*)\s*\(/g)) names.add(name);
  }
  return [...names].sort();
}

function nativeEventNames(header) {
  return [...header.matchAll(/inline constexpr std::string_view \w+ = "([^"]+)";/g)].map((m) => m[1]).sort();
}

// Loading every feature takes a few seconds on a busy machine.
beforeAll(async () => {
  await import('../../app/shell/feature.js');
  await import('../../app/features.js');
}, 60_000);

describe('the page contract', () => {
  it('finds the names it checks', () => {
    expect(inlineHandlerNames(html)).toContain('switchPanel');
    expect(inlineHandlerNames('<a onclick="event.stopPropagation(); quickChatNew()">')).toEqual(['quickChatNew']);
    expect(nativeEventNames(nativeEvents)).toContain('tasks-change');
    expect(registeredFeatures()).toContain('shell');
  });

  it('every handler the skeleton calls has an owner', () => {
    const orphans = inlineHandlerNames(html).filter((name) => !handlerOwner(name));
    expect(orphans).toEqual([]);
  });

  it('every event the native side emits has an owner', () => {
    const orphans = nativeEventNames(nativeEvents).filter((name) => !eventOwner(name));
    expect(orphans).toEqual([]);
  });
});
