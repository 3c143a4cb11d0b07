// The global-shortcut facility's page interface, attached to the page
// interface when it exists.
"use strict";
const trellis = window.__TRELLIS__;
if (trellis === undefined || trellis.globalShortcut !== undefined) return;
const invoke = trellis.core.invoke;
const transformCallback = trellis.core.transformCallback;
const list = (shortcuts) => (Array.isArray(shortcuts) ? shortcuts : [shortcuts]);

trellis.globalShortcut = Object.freeze({
  register: (shortcuts, handler) =>
    invoke("plugin:global-shortcut|register", { shortcuts: list(shortcuts), handler: transformCallback(handler) }),
  registerAll: (shortcuts, handler) =>
    invoke("plugin:global-shortcut|register_all", { shortcuts: list(shortcuts), handler: transformCallback(handler) }),
  unregister: (shortcuts) => invoke("plugin:global-shortcut|unregister", { shortcuts: list(shortcuts) }),
  unregisterAll: () => invoke("plugin:global-shortcut|unregister_all", {}),
  isRegistered: (shortcut) => invoke("plugin:global-shortcut|is_registered", { shortcut: shortcut }),
});
