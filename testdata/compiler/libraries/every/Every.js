function tarn_Numbers() { return 1; }
