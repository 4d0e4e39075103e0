# Boost.Regex, header-only, from Boost 1.81's headers: since 1.77 the library needs no compiled part, so the
# programs link no Boost library and, through it, no ICU. scripts/boost-headers.sh fetches the headers once
# from Debian's libboost1.81-dev into a cache folder and prints it; QW_BOOST_INCLUDE names another folder
# holding them (a cross build's, say). The target keeps the name the find module gives it.
set(QW_BOOST_INCLUDE "" CACHE PATH "A folder holding Boost 1.81's headers (empty: scripts/boost-headers.sh)")
if(NOT EXISTS "${QW_BOOST_INCLUDE}/boost/regex.hpp")
  execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/boost-headers.sh"
    OUTPUT_VARIABLE qw_boost_include RESULT_VARIABLE qw_boost_status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT qw_boost_status EQUAL 0 OR NOT EXISTS "${qw_boost_include}/boost/regex.hpp")
    message(FATAL_ERROR "scripts/boost-headers.sh found no Boost 1.81 headers")
  endif()
  set(QW_BOOST_INCLUDE "${qw_boost_include}" CACHE PATH
    "A folder holding Boost 1.81's headers (empty: scripts/boost-headers.sh)" FORCE)
endif()
file(STRINGS "${QW_BOOST_INCLUDE}/boost/version.hpp" qw_boost_version REGEX "^#define BOOST_LIB_VERSION ")
if(NOT qw_boost_version MATCHES "\"1_8[1-9]\"")
  message(FATAL_ERROR "${QW_BOOST_INCLUDE} holds ${qw_boost_version}; Boost.Regex header-only needs 1.81")
endif()
add_library(Boost::regex INTERFACE IMPORTED)
# Searched before /usr/include, where a system's own Boost (Debian 12's 1.74) may stand.
target_include_directories(Boost::regex SYSTEM INTERFACE "${QW_BOOST_INCLUDE}")
