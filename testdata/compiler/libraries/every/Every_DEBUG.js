function tarn_Texts_DEBUG() { return 2; }
