var module = require("com.velmora.ti.datacapture.core");
throw "camera not ready: " + module.dataCaptureVersion;
