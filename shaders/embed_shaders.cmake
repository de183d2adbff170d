# Writes one C++ source that holds every GLSL file as a zero-terminated char array.
# Run as: cmake -DOUTPUT=<file.cpp> -DSHADERS=<a.frag=nameA,b.vert=nameB> -P embed_shaders.cmake
# The bytes are written as hex so no source text can end the literal early and no compiler
# limit on string-literal length applies.
string(REPLACE "," ";" shader_list "${SHADERS}")
set(body "// Generated from the GLSL files in shaders/ at build time. Do not edit.\n")
string(APPEND body "#include \"shaders/shader_sources.h\"\n\nnamespace {\n")
set(definitions "")
foreach(entry IN LISTS shader_list)
    string(REGEX MATCH "^(.*)=([A-Za-z_][A-Za-z0-9_]*)$" matched "${entry}")
    if(NOT matched)
        message(FATAL_ERROR "embed_shaders: bad entry '${entry}'")
    endif()
    set(file "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    file(READ "${file}" hex HEX)
    string(REGEX REPLACE "(..)" "0x\\1," hex "${hex}")
    # Break the array into lines of 16 bytes.
    string(REGEX REPLACE "((0x..,){16})" "\\1\n    " hex "${hex}")
    string(APPEND body "const char ${name}Text[] = {\n    ${hex}0x00};\n")
    string(APPEND definitions "extern const char* const ${name} = ${name}Text;\n")
endforeach()
string(APPEND body "}  // namespace\n\n${definitions}")
# Touch the output only when it changes, so an unchanged shader recompiles nothing.
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${body}" @ONLY)
