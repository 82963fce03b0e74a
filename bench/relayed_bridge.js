// Put before the page's own scripts when MiniBrowser shows the page in the
// shell benchmark: it stands in for the program's script message handler,
// sending every command to the benchmark's page server, which has the
// running, signed-in program answer it. So MiniBrowser's page goes as far
// as the program's (the app screen, with the same data) and the two are
// measured on the same page.
(() => {
  const postMessage = (message) =>
    fetch('/__bridge', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(message) })
      .then((r) => r.json())
      .then((r) => (r.ok ? r.value : Promise.reject(r.text)));
  Object.defineProperty(window, 'webkit', { value: { messageHandlers: { corvane: { postMessage } } }, configurable: true });
})();
