# wk_embed_files(TARGET target FUNCTION name FILES file...)
#   Generates, at build time, a .cpp holding the bytes of the given files and
#   adds it to the target. It defines
#     std::string_view <name>(std::string_view fileName);
#   which gives the bytes of the embedded file with that name (without its
#   folder), or an empty view. The files are read again whenever they change.
if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: OUT, FUNCTION and FILES ("|"-separated) are given with -D.
  string(REPLACE "|" ";" files "${FILES}")
  set(body "// Generated from the files embedded into the program. Do not edit.\n")
  string(APPEND body "#include <cstddef>\n#include <string_view>\n\nnamespace {\n")
  set(table "")
  set(i 0)
  foreach(f IN LISTS files)
    file(READ "${f}" hex HEX)
    string(LENGTH "${hex}" hexlen)
    math(EXPR size "${hexlen} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
    get_filename_component(name "${f}" NAME)
    string(APPEND body "const unsigned char kFile${i}[] = {\n${bytes}0x00};\n")
    string(APPEND table "    {\"${name}\", kFile${i}, ${size}},\n")
    math(EXPR i "${i} + 1")
  endforeach()
  string(APPEND body "struct Entry { const char* name; const unsigned char* data; std::size_t size; };\n")
  string(APPEND body "const Entry kEntries[] = {\n${table}    {nullptr, nullptr, 0}};\n}  // namespace\n\n")
  string(APPEND body "std::string_view ${FUNCTION}(std::string_view fileName) {\n")
  string(APPEND body "    for (const Entry* e = kEntries; e->name; ++e)\n")
  string(APPEND body "        if (fileName == e->name) return {reinterpret_cast<const char*>(e->data), e->size};\n")
  string(APPEND body "    return {};\n}\n")
  file(WRITE "${OUT}.tmp" "${body}")
  file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUT}.tmp")
  return()
endif()

set(WK_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(wk_embed_files)
  cmake_parse_arguments(A "" "TARGET;FUNCTION" "FILES" ${ARGN})
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${A_FUNCTION}_embedded.cpp")
  set(abs "")
  foreach(f IN LISTS A_FILES)
    get_filename_component(p "${f}" ABSOLUTE)
    list(APPEND abs "${p}")
  endforeach()
  string(REPLACE ";" "|" joined "${abs}")
  add_custom_command(OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" "-DOUT=${out}" "-DFUNCTION=${A_FUNCTION}" "-DFILES=${joined}"
            -P "${WK_EMBED_SCRIPT}"
    DEPENDS ${abs} "${WK_EMBED_SCRIPT}"
    COMMENT "Embedding ${A_FUNCTION} files"
    VERBATIM)
  target_sources(${A_TARGET} PRIVATE "${out}")
endfunction()
