// The microphone button: mutes and unmutes, and keeps the tray's microphone
// item in line, as the real front end does.
"use strict";

(() => {
  const button = document.getElementById("mikrofon-dugmesi");
  const state = document.getElementById("mikrofon-durumu");
  if (button === null || window.__TRELLIS__ === undefined) return;
  let muted = false;
  button.addEventListener("click", async () => {
    muted = !muted;
    button.textContent = muted ? "Mikrofonu ac" : "Mikrofonu kapat";
    state.textContent = muted ? "Mikrofon kapali" : "Mikrofon acik";
    try {
      await window.__TRELLIS__.core.invoke("mikrofon_etiketi", { muted });
    } catch (error) {
      state.textContent = String(error);
    }
  });
})();
