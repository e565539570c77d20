# Writes the bytes of INPUT into OUTPUT as a C++ array NAME with its size NAMESize, both
# with external linkage, so that a file the program needs is built into it.
# Usage: cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=Identifier -P embed_file.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes to a line.
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
  "// Made at build time from ${name}; do not edit.\n"
  "extern const unsigned char ${NAME}[] = {\n    ${bytes}\n};\n"
  "extern const int ${NAME}Size = ${size};\n")
