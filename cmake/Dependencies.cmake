# Every dependency is a Debian package installed by scripts/deps.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(spdlog REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(CURL REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)

pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGO REQUIRED IMPORTED_TARGET pangocairo pangoft2 fontconfig)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(ZBAR REQUIRED IMPORTED_TARGET zbar)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(FFTW REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
# The cameras' movies: libavcodec's MPEG-4 encoder, libswscale's colour conversion, libavformat's MP4.
pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET libavcodec libavformat libswscale libavutil)
# GNU libmicrohttpd: the file server's engine (files sent from their descriptors, event-driven).
pkg_check_modules(MICROHTTPD REQUIRED IMPORTED_TARGET libmicrohttpd)

# zint ships no pkg-config file.
find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
find_library(ZINT_LIBRARY zint REQUIRED)
add_library(zint_lib INTERFACE)
target_include_directories(zint_lib INTERFACE ${ZINT_INCLUDE_DIR})
target_link_libraries(zint_lib INTERFACE ${ZINT_LIBRARY})

# Standalone Asio (header only).
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(asio_lib INTERFACE)
target_include_directories(asio_lib INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(asio_lib INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(asio_lib INTERFACE Threads::Threads)

# cpp-httplib: Debian ships it compiled (libcpp-httplib) with OpenSSL, zlib and brotli support. Its
# pkg-config flags carry the matching CPPHTTPLIB_* definitions, which change the layout of its types:
# every user must compile with them.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(httplib_lib INTERFACE)
target_link_libraries(httplib_lib INTERFACE PkgConfig::HTTPLIB Threads::Threads)
