# Writes OUTPUT: the bytes of INPUT as the array SYMBOL (NUL-terminated) and SYMBOL + "Size".
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "#include <cstddef>\nnamespace tw::ide {\nextern const unsigned char ${SYMBOL}[];\nextern const std::size_t ${SYMBOL}Size;\nconst unsigned char ${SYMBOL}[] = {${bytes}0};\nconst std::size_t ${SYMBOL}Size = sizeof(${SYMBOL}) - 1;\n}\n")
