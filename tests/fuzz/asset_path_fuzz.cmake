# Request-path handling of the embedded files, over the fixture table.
lorivex_add_fuzzer(asset_path_fuzz lorivex_shell lorivex_fixture_assets)
