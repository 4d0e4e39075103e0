# One interface target carries the language level, warnings and sanitizer flags for every target.
add_library(qw_common INTERFACE)
target_compile_features(qw_common INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(qw_common INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(qw_common INTERFACE
  $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

if(QW_SANITIZE OR QW_FUZZ)
  set(qw_san_flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(qw_common INTERFACE ${qw_san_flags})
  target_link_options(qw_common INTERFACE -fsanitize=address,undefined)
endif()

if(QW_TSAN)
  if(QW_SANITIZE OR QW_FUZZ)
    message(FATAL_ERROR "The thread sanitizer does not combine with the address sanitizer")
  endif()
  target_compile_options(qw_common INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(qw_common INTERFACE -fsanitize=thread)
endif()

if(QW_FUZZ)
  # Coverage instrumentation for the library code the fuzz targets drive.
  target_compile_options(qw_common INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Units for one system only: name_posix.cpp is built everywhere but on Windows, name_windows.cpp only there.
function(qw_platform_sources list_var)
  if(WIN32)
    list(FILTER ${list_var} EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER ${list_var} EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  set(${list_var} ${${list_var}} PARENT_SCOPE)
endfunction()

# Programs that run from any folder on Windows carry mingw's C++ and thread runtimes inside themselves; the
# program with the windows shares the ones shipped beside Qt's libraries.
function(qw_self_contained)
  if(WIN32)
    foreach(target ${ARGN})
      target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
    endforeach()
  endif()
endfunction()

if(WIN32)
  # Windows 10's interfaces; the C library's localtime_r and gmtime_r.
  target_compile_definitions(qw_common INTERFACE _WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX
    WIN32_LEAN_AND_MEAN _POSIX_THREAD_SAFE_FUNCTIONS=200112L)
  # The larger units hold more sections than the default object format allows.
  target_compile_options(qw_common INTERFACE -Wa,-mbig-obj)
  # Sections start on page boundaries in the file too, so that the system maps them from the file as they are
  # needed. Wine copies an image whose sections do not into memory whole, the 7 MiB of a program included.
  target_link_options(qw_common INTERFACE -Wl,--file-alignment=0x1000)
endif()
