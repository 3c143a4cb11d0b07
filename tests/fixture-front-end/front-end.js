// The test front end: reports that it loaded, so tests and people can see it.
"use strict";

document.getElementById("durum").textContent = "Yuklendi";
fetch("/report/loaded", { method: "POST", body: location.href }).catch(() => {});
