# The host's page-command dispatch and lx_set_background, testable without
# the application.
add_library(lorivex_host_commands STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/dispatch_host_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/set_background.cpp
)
target_link_libraries(lorivex_host_commands PUBLIC lorivex_shell_commands)

# app_invoke_handler binds the dispatch to the application (AppHandle and
# start_lx_save_file); it belongs in the program's own sources.
set(LORIVEX_HOST_INVOKE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/src/invoke_handler.cpp)
