function openCamera() {
  throw new Error("no camera at index " + ti.argv[0]);
}
openCamera();
