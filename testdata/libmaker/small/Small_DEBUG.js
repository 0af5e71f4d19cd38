function tarn_Zeta(v) { tarn_dbg(v); return v; }
