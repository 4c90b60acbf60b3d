// The demo module refuses an update before a context exists.
require("com.velmora.ti.datacapture.core").updateContextFromJson("{}", null);
