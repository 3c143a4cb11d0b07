// The test front end: reports that it loaded, so tests and people can see it.
"use strict";

// Sends one observation to the server that served this page; tests read it.
// One after the other, so that the server gets them in the page's order: two
// requests at once may arrive either way round.
let lastReport = Promise.resolve();
function report(name, value) {
  const body = JSON.stringify(value === undefined ? null : value);
  lastReport = lastReport.then(() => fetch("/report/" + name, { method: "POST", body }).catch(() => {}));
  return lastReport;
}

// Runs a page call and reports its outcome as {ok, value} or {ok, error}.
async function reportCall(name, command, args) {
  try {
    await report(name, { ok: true, value: await window.__TRELLIS__.core.invoke(command, args) });
  } catch (error) {
    await report(name, { ok: false, error: error instanceof Error ? String(error) : error });
  }
}

document.getElementById("durum").textContent = window.__TRELLIS__ ? "Yuklendi" : "Yuklendi (programin disinda)";
report("loaded", location.href);
