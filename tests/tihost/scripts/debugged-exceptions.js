function fail() {
  throw new Error("no camera");
}
try { fail(); } catch (e) { console.log("caught: " + e.message); }
fail();
// A script for a debugger (inspect_session.sh exceptions): a caught throw,
// then an uncaught one, both on line 2.
