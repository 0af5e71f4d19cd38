function a() {
  await x;
}
function b() {
  a();
}
function c() {
  return b() + 1;
}
