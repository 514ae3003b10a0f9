# Lookup and decode of embedded files, on a generated 2 MB script so the
# streamed decode is compared at a realistic size.
find_package(benchmark REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(bench_front_end ${CMAKE_CURRENT_BINARY_DIR}/bench_front_end)
add_custom_command(
  OUTPUT ${bench_front_end}/assets/main-bench.js
  COMMAND ${CMAKE_COMMAND} -E make_directory ${bench_front_end}/assets
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/make_js_like_bundle.py
          ${bench_front_end}/assets/main-bench.js
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/make_js_like_bundle.py
  COMMENT "Generating a 2 MB script for the decode benchmark"
  VERBATIM)
lorivex_embed_assets(lorivex_bench_assets DIR ${bench_front_end} FUNCTION bench_asset_table
                     DEPENDS ${bench_front_end}/assets/main-bench.js)

add_executable(asset_decode_bench asset_decode_bench.cpp)
target_link_libraries(asset_decode_bench PRIVATE lorivex_bench_assets lorivex_assets
                      benchmark::benchmark)
