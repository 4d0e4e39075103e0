# The libraries of the Windows build, from the folders scripts/windows-deps.sh installed them into (the
# toolchain file searches them).

# libcurl's package asks for zlib: the static one, or the programs would need a zlib1.dll that Windows lacks.
set(ZLIB_USE_STATIC_LIBS ON)

# OpenSSL's static libraries need the system's sockets and certificate store.
set(OPENSSL_USE_STATIC_LIBS ON)
find_package(OpenSSL REQUIRED COMPONENTS Crypto SSL)
set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32)

if(NOT QW_CORE_ONLY)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
endif()
