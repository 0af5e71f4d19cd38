function tarn_Asc(t) { return t.length ? t.codePointAt(0) : 0; }
function tarn_Chr(c) { return String.fromCodePoint(c); }
function tarn_CountString(t, p) { return p.length ? t.split(p).length - 1 : 0; }
function tarn_FindString(t, p, start) {
  var from = start === undefined || start < 1 ? 0 : start - 1;
  return t.indexOf(p, from) + 1;
}
function tarn_LCase(t) { return t.toLowerCase(); }
function tarn_Left(t, n) { return n <= 0 ? '' : t.substring(0, n); }
function tarn_Len(t) { return t.length; }
function tarn_Mid(t, start, n) {
  var from = start < 1 ? 0 : start - 1;
  return n === undefined ? t.substring(from) : (n <= 0 ? '' : t.substr(from, n));
}
function tarn_ReplaceString(t, p, by) { return p.length ? t.split(p).join(by) : t; }
function tarn_ReverseString(t) { return Array.from(t).reverse().join(''); }
function tarn_Right(t, n) { return n <= 0 ? '' : t.substring(Math.max(0, t.length - n)); }
function tarn_Space(n) { return n > 0 ? ' '.repeat(n) : ''; }
function tarn_Str(v) { return String(Math.trunc(v)); }
// Without Decimals the shortest text that reads back as the number; with them, fixed.
function tarn_StrD(v, decimals) {
  if (decimals === undefined) return String(v);
  return v.toFixed(Math.max(0, Math.min(100, decimals)));
}
// Without Decimals a float shows up to six decimals without trailing zeros, as the compiler
// writes float constants.
function tarn_StrF(v, decimals) {
  if (decimals !== undefined) return tarn_StrD(Math.fround(v), decimals);
  var text = Math.fround(v).toFixed(6);
  if (text.indexOf('.') >= 0) text = text.replace(/0+$/, '').replace(/\.$/, '');
  return text === '-0' ? '0' : text;
}
function tarn_Trim(t) { return t.replace(/^ +| +$/g, ''); }
function tarn_UCase(t) { return t.toUpperCase(); }
function tarn_Val(t) {
  var m = /^\s*([+-]?\d+)/.exec(t);
  return m ? parseInt(m[1], 10) : 0;
}
function tarn_ValD(t) {
  var m = /^\s*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)/.exec(t);
  return m ? parseFloat(m[1]) : 0;
}
function tarn_ValF(t) { return Math.fround(tarn_ValD(t)); }
