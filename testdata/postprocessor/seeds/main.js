function tarn_Main() {
  tarn_Init();
  if (x) { await tarn_Delay(10); }
  tarn_End();
}
function tarn_Init() {}
function tarn_End() { tarn_Main(); }
