// What a floor (minimal program) gives the page in place of the program's
// page interface, so that the same page makes the same calls under both:
// each call is one message to the floor's echo, whose fixed answer reads as
// a success without a value.
"use strict";
(() => {
  if (window.__TRELLIS__ !== undefined) return;
  const post = window.__BENCH_POST__;
  if (typeof post !== "function") return;
  let nextCallback = 1;
  const invoke = (command, args) =>
    post(JSON.stringify({ cmd: String(command), args: args === undefined ? {} : args })).then((reply) => {
      const answer = JSON.parse(reply);
      if (answer.ok) return answer.value;
      throw answer.error;
    });
  const transformCallback = () => nextCallback++;
  const listen = (event, callback) =>
    invoke("plugin:event|listen", { event, target: { kind: "Any" }, handler: transformCallback(callback) }).then(
      () => () => {},
    );
  window.__TRELLIS__ = Object.freeze({
    core: Object.freeze({ invoke, transformCallback }),
    event: Object.freeze({ listen }),
  });
})();
