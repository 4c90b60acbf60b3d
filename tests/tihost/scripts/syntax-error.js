var module = require("com.velmora.ti.datacapture.core";
