# lx_save_file: memory and time of a 200 MB save against dd (a timed program).
add_executable(save_file_bench ${CMAKE_CURRENT_LIST_DIR}/save_file_bench.cpp)
target_link_libraries(save_file_bench PRIVATE lorivex_host_save)
