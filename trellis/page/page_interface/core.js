// The page interface: one global object through which a page calls the
// program and listens to its events. The platform runs this at the start of
// every top-level page, wrapped in a function that receives the page-channel
// key of this run as `key` and its engine's transport as `post`: post(text)
// sends one call and returns a Promise of the answer's value, rejected with
// an Error whose message is the JSON text of the program's error value; post
// is undefined where the page has no channel. The key never leaves this closure
// except inside the calls this script builds itself.
"use strict";
if (window.__TRELLIS__ !== undefined || typeof post !== "function") return;

// Taken now, before any script of the page can replace them, and called so
// that nothing the page can replace is looked up later.
const uncurry = Function.prototype.bind.bind(Function.prototype.call);
const stringify = JSON.stringify;
const parse = JSON.parse;
const arrayFrom = Array.from;
const freeze = Object.freeze;
const defineProperty = Object.defineProperty;
const then = uncurry(Promise.prototype.then);
const reject = Promise.reject.bind(Promise);
const ArrayBufferType = ArrayBuffer;
const Uint8ArrayType = Uint8Array;
const MapType = Map;
const mapGet = uncurry(Map.prototype.get);
const mapSet = uncurry(Map.prototype.set);
const mapDelete = uncurry(Map.prototype.delete);
const mapForEach = uncurry(Map.prototype.forEach);
const later = setTimeout;
const addListener = window.addEventListener.bind(window);
const toText = String;

function invoke(command, args) {
  if (args === undefined) args = {};
  let body;
  try {
    if (args instanceof ArrayBufferType) {
      body = '"bytes":' + stringify(arrayFrom(new Uint8ArrayType(args)));
    } else if (args instanceof Uint8ArrayType) {
      body = '"bytes":' + stringify(arrayFrom(args));
    } else {
      const json = stringify(args);
      body = '"args":' + (json === undefined ? "null" : json);
    }
    // Written by hand, so that no toJSON of the page ever sees the key.
    const message = '{"key":"' + key + '","cmd":' + stringify(toText(command)) + "," + body + "}";
    return then(post(message), undefined, failed);
  } catch (error) {
    return reject(error);
  }
}

// A success arrives as the value itself; an error as the engine's error
// whose message is the JSON text of the program's error value.
function failed(error) {
  let value;
  try {
    value = parse(error.message);
  } catch (unreadable) {
    throw error;
  }
  throw value;
}

const callbacks = new MapType();
let nextCallback = 1;
// The listen calls in force, by handler id. The program forgets a page's
// listeners when another document replaces it; a page that comes back from
// the back/forward cache tells it again.
const listening = new MapType();

function transformCallback(callback) {
  const id = nextCallback++;
  mapSet(callbacks, id, callback);
  return id;
}

function unlisten(event, eventId) {
  mapDelete(callbacks, eventId);
  mapDelete(listening, eventId);
  return invoke("plugin:event|unlisten", { event: event, eventId: eventId });
}

function listen(event, callback, options) {
  const id = transformCallback(callback);
  const target = options && options.target !== undefined ? options.target : { kind: "Any" };
  const args = { event: event, target: target, handler: id };
  mapSet(listening, id, args);
  return then(invoke("plugin:event|listen", args), function (eventId) {
    return function () {
      return unlisten(event, eventId);
    };
  });
}

function emit(event, payload) {
  return then(invoke("plugin:event|emit", { event: event, payload: payload }), function () {});
}

function emitTo(target, event, payload) {
  const to = typeof target === "string" ? { kind: "AnyLabel", label: target } : target;
  return then(invoke("plugin:event|emit_to", { target: to, event: event, payload: payload }), function () {});
}

addListener(
  "pageshow",
  function (event) {
    if (!event.persisted) return;
    mapForEach(listening, function (args) {
      then(invoke("plugin:event|listen", args), undefined, function () {});
    });
  },
  true,
);

// The program delivers events through this one entry.
defineProperty(window, "__TRELLIS_DELIVER__", {
  value: function (ids, event, payload) {
    for (let i = 0; i < ids.length; i++) {
      const callback = mapGet(callbacks, ids[i]);
      if (typeof callback === "function") {
        try {
          callback({ event: event, id: ids[i], payload: payload });
        } catch (error) {
          later(function () {
            throw error;
          });
        }
      }
    }
  },
  writable: false,
  configurable: false,
  enumerable: false,
});

defineProperty(window, "__TRELLIS__", {
  value: {
    core: freeze({ invoke: invoke, transformCallback: transformCallback }),
    event: freeze({ listen: listen, unlisten: unlisten, emit: emit, emitTo: emitTo }),
  },
  writable: false,
  configurable: false,
  enumerable: false,
});
