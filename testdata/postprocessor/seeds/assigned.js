var f = function (v) {
  await tarn_Delay(v);
};
async function g() { f(1); }
function h() { g(); }