// A script that declares no test: it passes as a test named by the file,
// with what it printed beside.
console.log('no tests here');
