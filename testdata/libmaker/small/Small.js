function tarn_Zeta(v) { return v; }
function tarn_alpha(t, c) { return t.repeat(c === undefined ? 1 : c); }
function tarn_Mid_Point(p) { return p; }
