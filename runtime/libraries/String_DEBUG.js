function tarn_StringLengthCheck(name, n) {
  if (n < 0) {
    var text = name + '(): the length can\'t be negative (' + n + ').';
    tarn.debug.Error(text);
    throw new Error(text);
  }
}
function tarn_Left_DEBUG(t, n) { tarn_StringLengthCheck('Left', n); return tarn_Left(t, n); }
function tarn_Right_DEBUG(t, n) { tarn_StringLengthCheck('Right', n); return tarn_Right(t, n); }
function tarn_Mid_DEBUG(t, start, n) {
  if (n !== undefined) tarn_StringLengthCheck('Mid', n);
  return tarn_Mid(t, start, n);
}
