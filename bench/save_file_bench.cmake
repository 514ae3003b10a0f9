# lx_save_file: memory and time of a 200 MB save against dd (a timed program).
add_executable(save_file_bench
  ${CMAKE_CURRENT_LIST_DIR}/save_file_bench.cpp
  # AppCore and AppHandle, built in until the shell has a library for them.
  ${CMAKE_SOURCE_DIR}/shell/app.cpp
  ${CMAKE_SOURCE_DIR}/shell/app_core.cpp
)
if(NOT TARGET lorivex_shell_commands)
  target_sources(save_file_bench PRIVATE
    ${CMAKE_SOURCE_DIR}/tests/save_file/invoke_responder_fallback.cpp)
endif()
target_link_libraries(save_file_bench PRIVATE lorivex_host_save lorivex_manifest)
