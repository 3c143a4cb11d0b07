// The shortcut panel: sets the three shortcuts and lists every kisayol event.
// Tests drive it too: each event is also reported as "kisayol-olayi" (other
// tests' own listeners report "kisayol"), each answer as
// "kisayollari_ayarla", and "kisayol-dinleniyor" once events can arrive.
"use strict";

const kisayolPaneli = (() => {
  const input = (name) => document.getElementById("kisayol-" + name);
  const button = document.getElementById("kisayol-ayarla");
  const results = document.getElementById("kisayol-sonuclar");
  const events = document.getElementById("kisayol-olaylari");
  const trellis = window.__TRELLIS__;

  if (!trellis) {
    button.disabled = true;
    results.textContent = "Kisayollar yalnizca programin icinde calisir.";
    return { ayarla: async () => {} };
  }

  trellis.event
    .listen("kisayol", (event) => {
      const item = document.createElement("li");
      item.textContent = new Date().toLocaleTimeString() + "  " + event.payload.ad + "  " + event.payload.durum;
      events.prepend(item);
      report("kisayol-olayi", event.payload);
    })
    .then(() => report("kisayol-dinleniyor", true));

  async function run() {
    const kisayollar = { ptt: input("ptt").value, mik: input("mik").value, kulaklik: input("kulaklik").value };
    try {
      const records = await trellis.core.invoke("kisayollari_ayarla", { kisayollar });
      results.textContent = records
        .map((r) => r.ad + ": " + (r.kayitli ? "kayitli" : "kayitli degil, " + r.sebep))
        .join("\n");
      await report("kisayollari_ayarla", { ok: true, value: records });
    } catch (error) {
      results.textContent = "Hata: " + error;
      await report("kisayollari_ayarla", { ok: false, error: error instanceof Error ? String(error) : error });
    }
  }
  button.addEventListener("click", run);

  // Fills the inputs and presses the button, as a person would.
  async function ayarla(kisayollar) {
    for (const name of ["ptt", "mik", "kulaklik"]) input(name).value = kisayollar[name];
    button.click();
  }
  return { ayarla };
})();
