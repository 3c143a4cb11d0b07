// The link opener's page interface, attached to the page interface when it
// exists.
"use strict";
const trellis = window.__TRELLIS__;
if (trellis === undefined || trellis.opener !== undefined) return;
const invoke = trellis.core.invoke;

trellis.opener = Object.freeze({
  openUrl: (url, openWith) => invoke("plugin:opener|open_url", { url: url, with: openWith }),
  openPath: (path, openWith) => invoke("plugin:opener|open_path", { path: path, with: openWith }),
  revealItemInDir: (path) => invoke("plugin:opener|reveal_item_in_dir", { paths: Array.isArray(path) ? path : [path] }),
});
