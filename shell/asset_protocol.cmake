# Serving the embedded front end to the web view (toolkit-free logic).
add_library(lorivex_asset_protocol STATIC asset_protocol.cpp content_sniff.cpp)
target_link_libraries(lorivex_asset_protocol PUBLIC lorivex_asset_table lorivex_csp_policy lorivex_util)
