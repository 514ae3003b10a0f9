# Lookup and decode of the program's embedded files (bench/run builds the
# program with a front end of the real size, whose largest file is the 2.2 MB
# main bundle).
find_package(benchmark REQUIRED)

add_executable(asset_decode_bench asset_decode_bench.cpp)
target_link_libraries(asset_decode_bench PRIVATE lorivex_assets benchmark::benchmark)
