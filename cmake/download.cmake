# The download command: its logic (quillix_download, no network or ZIP
# library) and the module that holds libcurl, libzip and libcrypto, a shared
# library beside the program that it opens only when `download` runs.
include(GNUInstallDirs)
set(QUILLIX_RELEASE_API "https://api.github.com/repos/quillix/quillix-data/releases/latest" CACHE STRING
    "Release endpoint that `download` reads by default (a GitHub latest-release resource)")
quillix_module(download quillix_base nlohmann_json::nlohmann_json)
file(RELATIVE_PATH QUILLIX_MODULE_RELDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/quillix)
target_compile_definitions(quillix_download PRIVATE QUILLIX_RELEASE_API="${QUILLIX_RELEASE_API}"
                           QUILLIX_MODULE_RELDIR="${QUILLIX_MODULE_RELDIR}")

pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)
file(GLOB module_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/download/module/*.cpp)
add_library(quillix_download_module SHARED ${module_srcs})
set_target_properties(quillix_download_module PROPERTIES OUTPUT_NAME quillix-download PREFIX ""
                      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(quillix_download_module PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(quillix_download_module PRIVATE ${QUILLIX_WARNINGS})
target_link_libraries(quillix_download_module PRIVATE PkgConfig::CURL PkgConfig::LIBZIP PkgConfig::LIBCRYPTO)
if(NOT QUILLIX_SANITIZE)
  target_link_options(quillix_download_module PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
endif()
