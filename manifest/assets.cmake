# The front end embedded into the program, and the code that reads it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)

# The path hash is shared by the build tool and the reader.
add_library(lorivex_siphash STATIC siphash13.cpp)
target_include_directories(lorivex_siphash PUBLIC ${CMAKE_SOURCE_DIR})

add_library(lorivex_asset_table STATIC embedded_asset_table.cpp)
target_link_libraries(lorivex_asset_table PUBLIC lorivex_siphash lorivex_util PkgConfig::BROTLIDEC)

add_subdirectory(tools)
include(${CMAKE_CURRENT_SOURCE_DIR}/tools/embed_assets.cmake)
lorivex_embed_assets(lorivex_assets DIR ${LORIVEX_FRONTEND_DIR})
