function tarn_Delay(ms) {
  return new Promise(function (resolve) { setTimeout(resolve, ms > 0 ? ms : 0); });
}
var tarn_TimeStart = Date.now();
function tarn_ElapsedMilliseconds() { return Date.now() - tarn_TimeStart; }
