# The command channel against a bare WebKitGTK scheme (needs a display;
# run bench/ipc_bench.sh).
find_package(PkgConfig REQUIRED)
pkg_check_modules(IPC_BENCH_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
lorivex_embed_assets(lorivex_ipc_bench_assets DIR ${CMAKE_CURRENT_SOURCE_DIR}/ipc_page
                     FUNCTION ipc_bench_assets)

add_executable(bare_webview bare_webview.cpp)
target_link_libraries(bare_webview PRIVATE PkgConfig::IPC_BENCH_WEBKIT)
target_include_directories(bare_webview PRIVATE ${CMAKE_SOURCE_DIR})

add_executable(ipc_bench ipc_bench.cpp ${CMAKE_SOURCE_DIR}/tests/support/webview_eval.cpp)
target_link_libraries(ipc_bench PRIVATE lorivex_shell lorivex_gtk lorivex_manifest lorivex_host_save
                      lorivex_ipc_bench_assets lorivex_platform_services PkgConfig::IPC_BENCH_WEBKIT)
target_compile_definitions(ipc_bench PRIVATE
  LORIVEX_BARE_WEBVIEW="$<TARGET_FILE:bare_webview>"
  LORIVEX_BENCH_PAGE="${CMAKE_CURRENT_SOURCE_DIR}/ipc_page/index.html")
add_dependencies(ipc_bench bare_webview)
