document.documentElement.dataset.lorivexReady = "true";
