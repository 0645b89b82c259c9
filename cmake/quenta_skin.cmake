# quenta_add_skin(TARGET FOLDERS folder...): packs the skin folders (usually skins/common and
# skins/<program>; a later folder's file replaces an earlier one's of the same path) into one
# ZIP and gives TARGET that archive as its "ZIPRES" 129 resource.
set(QUENTA_SKIN_PACKER "${CMAKE_CURRENT_LIST_DIR}/pack_skin.py")

function(quenta_add_skin target)
  cmake_parse_arguments(S "" "" "FOLDERS" ${ARGN})
  set(_zip "${CMAKE_CURRENT_BINARY_DIR}/${target}_skin.zip")
  set(_deps "${QUENTA_SKIN_PACKER}")
  foreach(_folder ${S_FOLDERS})
    file(GLOB_RECURSE _files CONFIGURE_DEPENDS "${_folder}/*")
    list(APPEND _deps ${_files})
  endforeach()
  add_custom_command(OUTPUT "${_zip}"
    COMMAND python3 "${QUENTA_SKIN_PACKER}" "${_zip}" ${S_FOLDERS}
    DEPENDS ${_deps}
    COMMENT "Packing the skin of ${target}" VERBATIM)
  set(_rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_skin.rc")
  file(CONFIGURE OUTPUT "${_rc}" CONTENT "129 ZIPRES \"${_zip}\"\n" @ONLY)
  set_source_files_properties("${_rc}" PROPERTIES OBJECT_DEPENDS "${_zip}")
  target_sources(${target} PRIVATE "${_rc}")
endfunction()
