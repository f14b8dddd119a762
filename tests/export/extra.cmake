# The export tests run the sorvanta-export program itself: give them its path, build it first.
if(TARGET sorvanta-export)
  file(GLOB export_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  foreach(source IN LISTS export_tests)
    get_filename_component(name ${source} NAME_WE)
    target_compile_definitions(export_${name} PRIVATE SORVANTA_EXPORT_PATH="$<TARGET_FILE:sorvanta-export>")
    add_dependencies(export_${name} sorvanta-export)
  endforeach()
endif()
# The output test also drives the export's signal handling in a process of its own.
if(TARGET export_output_file_test)
  target_link_libraries(export_output_file_test PRIVATE sorvanta_export_lib)
endif()
# The tests that decode or compare the audio outputs use decoded_audio.h (libsndfile).
foreach(target IN ITEMS export_audio_formats_test export_stems_test export_wav_file_test)
  if(TARGET ${target})
    target_link_libraries(${target} PRIVATE PkgConfig::SNDFILE)
  endif()
endforeach()
