# Cross-compiling for Windows x64 with Debian's mingw-w64 (posix threads). QW_WINDOWS_PREFIXES lists the
# folders the libraries built for Windows were installed into; programs come from the host.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(qw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${qw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${qw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${qw_triple}-windres)
set(CMAKE_AR ${qw_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${qw_triple}-ranlib CACHE FILEPATH "")

# Passed through to the compilers' checks, which run in projects of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QW_WINDOWS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH /usr/${qw_triple} ${QW_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(qw_pkgconfig_dirs "")
foreach(prefix ${QW_WINDOWS_PREFIXES})
  list(APPEND qw_pkgconfig_dirs ${prefix}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" qw_pkgconfig_dirs "${qw_pkgconfig_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${qw_pkgconfig_dirs}")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
