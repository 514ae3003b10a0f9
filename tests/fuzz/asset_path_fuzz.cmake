# Request-path handling of the embedded files, instrumented together with
# the code it drives.
add_executable(asset_path_fuzz
  asset_path_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/shell/asset_protocol.cpp
  ${CMAKE_SOURCE_DIR}/shell/content_sniff.cpp
  ${CMAKE_SOURCE_DIR}/manifest/embedded_asset_table.cpp
  ${CMAKE_SOURCE_DIR}/manifest/siphash13.cpp
  ${CMAKE_SOURCE_DIR}/manifest/csp_policy.cpp
  ${CMAKE_SOURCE_DIR}/util/utf8.cpp)
target_compile_options(asset_path_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(asset_path_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(asset_path_fuzz PRIVATE lorivex_fixture_assets)
