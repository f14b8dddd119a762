# The plug-in's tests load the bundle from the build tree through lilv (liblilv-dev) and compare
# its MIDI with sorvanta-export's; lv2_validate (lv2-dev) checks every .ttl of the bundle.
if(TARGET sorvanta_lv2)
  pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)
  file(GLOB plugin_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  foreach(source IN LISTS plugin_tests)
    get_filename_component(name ${source} NAME_WE)
    target_link_libraries(plugin_${name} PRIVATE sorvanta_plugin PkgConfig::LILV)
    target_compile_definitions(plugin_${name} PRIVATE SORVANTA_LV2_PATH="${PROJECT_BINARY_DIR}/lv2"
                               SORVANTA_EXPORT_PATH="$<TARGET_FILE:sorvanta-export>")
    add_dependencies(plugin_${name} sorvanta_lv2 sorvanta-export)
  endforeach()

  find_program(SORVANTA_LV2_VALIDATE lv2_validate)
  if(NOT SORVANTA_LV2_VALIDATE)
    set(SORVANTA_LV2_VALIDATE lv2_validate)  # the test then fails, naming the program (lv2-dev)
  endif()
  add_test(NAME plugin_lv2_validate
           COMMAND ${SORVANTA_LV2_VALIDATE} ${PROJECT_BINARY_DIR}/lv2/sorvanta.lv2/manifest.ttl
                   ${PROJECT_BINARY_DIR}/lv2/sorvanta.lv2/sorvanta.ttl)
  set_tests_properties(plugin_lv2_validate PROPERTIES LABELS plugin)

  # jalv (the jalv package) hosts the bundle on a JACK dummy server, one JACK test at a time. A
  # sanitized bundle cannot load into a host built without the sanitizer: not in those builds.
  if(NOT SORVANTA_SANITIZE)
    add_test(NAME plugin_jalv_smoke
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/../private_jack_shm.sh ${CMAKE_CURRENT_LIST_DIR}/jalv_smoke.sh
                     ${PROJECT_BINARY_DIR}/lv2 ${PROJECT_SOURCE_DIR})
    set_tests_properties(plugin_jalv_smoke PROPERTIES LABELS plugin RESOURCE_LOCK jack TIMEOUT 60)
  endif()
endif()
