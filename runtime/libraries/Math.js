function tarn_Abs(v) { return Math.abs(v); }
function tarn_Int(v) { return Math.trunc(v); }
function tarn_Mod(v, d) { return v % d; }
function tarn_Pow(b, e) { return Math.pow(b, e); }
function tarn_Round(v, mode) {
  if (mode === 0) return Math.floor(v);
  if (mode === 1) return Math.ceil(v);
  return v < 0 ? -Math.round(-v) : Math.round(v);
}
function tarn_Sign(v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
function tarn_Sqr(v) { return Math.sqrt(v); }
