# cmake -DINPUT=<file> -DOUTPUT_DIR=<dir> -DSYMBOL=<name> -P EmbedFile.cmake
# Writes BinaryData.h and BinaryData.cpp that hold the file's bytes as BinaryData::<name> with
# its size in BinaryData::<name>Size, the form JUCE projects use for embedded resources.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){24})" "\\1\n    " bytes "${bytes}")

file(WRITE "${OUTPUT_DIR}/BinaryData.h.tmp"
"#pragma once\n\nnamespace BinaryData\n{\n    extern const char* const ${SYMBOL};\n    constexpr int ${SYMBOL}Size = ${size};\n}\n")
file(WRITE "${OUTPUT_DIR}/BinaryData.cpp.tmp"
"#include \"BinaryData.h\"\n\nnamespace BinaryData\n{\n    static const char ${SYMBOL}_data[] = {\n    ${bytes} '\\0' };\n\n    const char* const ${SYMBOL} = ${SYMBOL}_data;\n}\n")

foreach(name BinaryData.h BinaryData.cpp)
    file(COPY_FILE "${OUTPUT_DIR}/${name}.tmp" "${OUTPUT_DIR}/${name}" ONLY_IF_DIFFERENT)
    file(REMOVE "${OUTPUT_DIR}/${name}.tmp")
endforeach()
