# lorivex_embed_assets(<target> DIR <folder> [FUNCTION <name>] [DEPENDS <files>...])
# Makes a static library that defines `const manifest::EmbeddedAssetTable&
# manifest::<name>()` from every file below <folder>. The files are globbed
# at configure time and re-checked on every build, so adding, removing or
# changing one re-runs the embedder, which takes the unchanged files from its
# cache in <target>/compressed. A folder made during the build names the
# files that make it with DEPENDS instead.
function(lorivex_embed_assets target)
  cmake_parse_arguments(A "" "DIR;FUNCTION" "DEPENDS" ${ARGN})
  if(NOT A_FUNCTION)
    set(A_FUNCTION program_asset_table)
  endif()
  if(A_DEPENDS)
    set(inputs ${A_DEPENDS})
  else()
    file(GLOB_RECURSE inputs LIST_DIRECTORIES false CONFIGURE_DEPENDS "${A_DIR}/*")
    if(NOT inputs)
      message(WARNING "Front-end folder ${A_DIR} is missing or empty; building ${target} will fail")
    endif()
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target})
  file(MAKE_DIRECTORY ${out})
  # Rewritten only when the list changes, so removing a file re-embeds too.
  string(REPLACE ";" "\n" input_list "${inputs}")
  file(CONFIGURE OUTPUT ${out}/inputs.txt CONTENT "${input_list}\n" @ONLY)
  add_custom_command(
    OUTPUT ${out}/asset_table.cpp ${out}/asset_blob.bin
    COMMAND lorivex_embed_assets --input ${A_DIR} --source ${out}/asset_table.cpp
            --blob ${out}/asset_blob.bin --function ${A_FUNCTION} --cache ${out}/compressed
    DEPENDS lorivex_embed_assets ${inputs} ${out}/inputs.txt
    COMMENT "Embedding the front-end files of ${A_DIR}"
    VERBATIM)
  add_library(${target} STATIC ${out}/asset_table.cpp)
  set_source_files_properties(${out}/asset_table.cpp PROPERTIES OBJECT_DEPENDS ${out}/asset_blob.bin)
  target_link_libraries(${target} PUBLIC lorivex_asset_table)
endfunction()
