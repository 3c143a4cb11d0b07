# Libraries of the Windows cross build. Debian packages no mingw-w64 builds of
# them, so they come from the host's sources: Boost.URL and nlohmann-json are
# used header-only, GoogleTest is built from /usr/src/googletest. Only the
# libraries' own folders are put on the include path, never /usr/include as a
# whole, so that the C library's headers stay mingw-w64's.
set(MELVO_HOST_INCLUDE_DIR /usr/include CACHE PATH "Where the host's Boost and nlohmann-json headers are")
set(MELVO_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the tests")

set(_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_headers})
foreach(library boost nlohmann)
  if(NOT EXISTS ${MELVO_HOST_INCLUDE_DIR}/${library})
    message(FATAL_ERROR "${MELVO_HOST_INCLUDE_DIR}/${library} is missing (libboost-url1.81-dev, nlohmann-json3-dev)")
  endif()
  file(CREATE_LINK ${MELVO_HOST_INCLUDE_DIR}/${library} ${_headers}/${library} SYMBOLIC)
endforeach()

add_library(melvo_nlohmann_json INTERFACE)
target_include_directories(melvo_nlohmann_json SYSTEM INTERFACE ${_headers})
add_library(nlohmann_json::nlohmann_json ALIAS melvo_nlohmann_json)

# Boost.URL's header-only form: its sources compiled once, here.
add_library(melvo_boost_url STATIC ${CMAKE_CURRENT_LIST_DIR}/windows/boost_url.cpp)
target_include_directories(melvo_boost_url SYSTEM PUBLIC ${_headers})
add_library(Boost::url ALIAS melvo_boost_url)

if(MELVO_TESTS)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Defines GTest::gtest, GTest::gtest_main and GTest::gmock.
  add_subdirectory(${MELVO_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
