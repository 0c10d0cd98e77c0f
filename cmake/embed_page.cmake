# Writes OUT, a C++ source holding every file of the page folder DIR as bytes
# with its content type and an ETag (a hash of the bytes), for
# src/rest/page.h. index.html is the page itself, served as /ui/.
file(GLOB files RELATIVE ${DIR} ${DIR}/*)
list(SORT files)
set(defs "")
set(table "")
set(i 0)
string(REPEAT "." 96 line)
foreach(name ${files})
  get_filename_component(ext ${name} LAST_EXT)
  if(ext STREQUAL ".html")
    set(type "text/html; charset=utf-8")
  elseif(ext STREQUAL ".js")
    set(type "text/javascript; charset=utf-8")
  elseif(ext STREQUAL ".css")
    set(type "text/css; charset=utf-8")
  elseif(ext STREQUAL ".svg")
    set(type "image/svg+xml")
  else()
    message(FATAL_ERROR "page file ${name}: no content type for ${ext}")
  endif()
  set(served ${name})
  if(name STREQUAL "index.html")
    set(served "")
  endif()
  file(SHA256 ${DIR}/${name} hash)
  string(SUBSTRING ${hash} 0 20 etag)
  file(READ ${DIR}/${name} hex HEX)
  string(LENGTH "${hex}" hex_len)
  math(EXPR size "${hex_len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  # 24 bytes, four characters each, to a line.
  string(REGEX REPLACE "(${line})" "\\1\"\n    \"" escaped "${escaped}")
  string(APPEND defs "// ${name}\nconstexpr char kFile${i}[] =\n    \"${escaped}\";\n\n")
  string(APPEND table "    {\"${served}\", \"${type}\", R\"(\"${etag}\")\", {kFile${i}, ${size}}},\n")
  math(EXPR i "${i} + 1")
endforeach()

file(WRITE ${OUT}.tmp "// Written by cmake/embed_page.cmake from src/rest/ui/: edit those files.
#include <array>

#include \"rest/page.h\"

namespace quillix::rest {

namespace {

${defs}constexpr std::array<PageFile, ${i}> kFiles{{
${table}}};

}  // namespace

std::span<const PageFile> PageFiles() { return kFiles; }

}  // namespace quillix::rest
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
