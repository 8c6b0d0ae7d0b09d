# Writes one file as a resource entry: cmake -DINPUT=f -DOUTPUT=f.c -DSYMBOL=sym -DNAME=name -P embed.cmake
file(READ "${INPUT}" Hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," Body "${Hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" Body "${Body}")
file(SIZE "${INPUT}" Size)
file(WRITE "${OUTPUT}" "/* Generated from ${NAME}. */
#include \"klResources.h\"
static const unsigned char Data[] = {
${Body}0};
const klResource ${SYMBOL} = {\"${NAME}\", Data, ${Size}};
")
