// The placeholder page's whole bridge: invoke a command, receive events.
const listeners = [];
Object.defineProperty(window, '__corvane_emit', {
  value: (name, payload) => listeners.forEach((fn) => fn(name, payload)),
  configurable: true,
});

async function invoke(cmd, args = {}) {
  return window.webkit.messageHandlers.corvane.postMessage({ cmd, args });
}

const info = document.getElementById('info');
invoke('get_app_info')
  .then((r) => { info.textContent = `Version ${r.version} on ${r.platform} (${r.arch}), service ${r.base_url}`; })
  .catch((e) => { info.textContent = `get_app_info failed: ${e}`; });
listeners.push((name) => { if (name === 'quick-invoke') info.textContent += ' · quick invoke'; });
