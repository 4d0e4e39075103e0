# The libraries of the Windows build, from the folders scripts/windows-deps.sh installed them into (the
# toolchain file searches them).

# libcurl's package asks for zlib: the static one, or the programs would need a zlib1.dll that Windows lacks.
set(ZLIB_USE_STATIC_LIBS ON)

# Boost.Regex needs no library of its own since Boost 1.77.
find_path(QW_BOOST_INCLUDE_DIR boost/regex.hpp REQUIRED)
add_library(Boost::regex INTERFACE IMPORTED)
target_include_directories(Boost::regex INTERFACE ${QW_BOOST_INCLUDE_DIR})

# OpenSSL's static libraries need the system's sockets and certificate store.
set(OPENSSL_USE_STATIC_LIBS ON)
find_package(OpenSSL REQUIRED COMPONENTS Crypto SSL)
set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32)

if(NOT QW_CORE_ONLY)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
endif()
