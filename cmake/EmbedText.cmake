# qw_embed_text(<input> <output header> <name>): writes a header that holds the input file's bytes as
# `inline constexpr char <name>[]` (with a closing NUL, not counted in the file's size), so that a program
# needs no path into the source tree at run time. The header is written again when the input changes.
function(qw_embed_text input output name)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
  file(READ ${input} hex HEX)
  string(LENGTH "${hex}" length)
  set(lines "")
  foreach(at RANGE 0 ${length} 32)
    string(SUBSTRING "${hex}" ${at} 32 chunk)
    if(chunk STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," chunk "${chunk}")
    string(APPEND lines "    ${chunk}\n")
  endforeach()
  file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${input})
  file(CONFIGURE OUTPUT ${output} @ONLY CONTENT "#pragma once
// Written by the build from @source@.
namespace qw::embedded {
inline constexpr char @name@[] = {
@lines@    '\\0'};
}  // namespace qw::embedded
")
endfunction()
