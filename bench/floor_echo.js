// The floor's way to send a text to the program and get its answer, as
// window.__BENCH_POST__(text) -> Promise of the answer text; the benchmark
// pages and the floor's page interface stand-in call it. Run at document
// start. Which way depends on what the floor offers: WebKitGTK's script
// message handler with reply, or the one the Qt floor names in
// window.__BENCH_ECHO__: its web channel's transport (one invocation message
// per call, naming the method by its index, answered by the invocation's
// response), a request to its bench: scheme (by XMLHttpRequest: this
// engine's fetch() takes no custom scheme), or window.prompt() (synchronous).
"use strict";
(() => {
  const webkit = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.bench;
  const echo = window.__BENCH_ECHO__;
  const transport = window.qt && window.qt.webChannelTransport;
  if (webkit) {
    const post = webkit.postMessage.bind(webkit);
    window.__BENCH_POST__ = (text) => post(text);
  } else if (echo === "web-channel" && transport) {
    const method = window.__BENCH_ECHO_METHOD__;
    const pending = new Map();
    let next = 1;
    transport.onmessage = (message) => {
      const data = JSON.parse(message.data);
      const resolve = pending.get(data.id);
      if (data.type !== 10 || resolve === undefined) return;
      pending.delete(data.id);
      resolve(data.data);
    };
    window.__BENCH_POST__ = (text) =>
      new Promise((resolve) => {
        const id = next++;
        pending.set(id, resolve);
        transport.send(JSON.stringify({ type: 6, object: "bench", method, args: [text], id }));
      });
  } else if (echo === "prompt") {
    const ask = window.prompt.bind(window);
    window.__BENCH_POST__ = (text) => Promise.resolve(ask(text));
  } else if (echo === "scheme") {
    window.__BENCH_POST__ = (text) =>
      new Promise((resolve, reject) => {
        const request = new XMLHttpRequest();
        request.open("GET", "bench:echo?" + encodeURIComponent(text));
        request.onload = () => resolve(request.responseText);
        request.onerror = () => reject(new Error("the bench: scheme did not answer"));
        request.send();
      });
  }
})();
