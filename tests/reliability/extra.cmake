# The reliability tests run the programs themselves: sorvanta-export always, the window program
# where it is built (SORVANTA_WINDOW_PATH, with Xvfb and xdotool), and a JACK server of their own
# (jackd from jackd2) that a JACK client of the test listens on.
pkg_check_modules(JACK REQUIRED IMPORTED_TARGET jack)
find_program(SORVANTA_JACKD jackd)
if(NOT SORVANTA_JACKD)
  set(SORVANTA_JACKD jackd)  # the tests that need it then fail, naming the package
endif()
file(GLOB reliability_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
foreach(source IN LISTS reliability_tests)
  get_filename_component(name ${source} NAME_WE)
  set(target reliability_${name})
  target_link_libraries(${target} PRIVATE PkgConfig::JACK)
  target_compile_definitions(${target} PRIVATE SORVANTA_JACKD="${SORVANTA_JACKD}")
  if(TARGET sorvanta-export)
    target_compile_definitions(${target} PRIVATE SORVANTA_EXPORT_PATH="$<TARGET_FILE:sorvanta-export>")
    add_dependencies(${target} sorvanta-export)
  endif()
  if(TARGET sorvanta)
    target_compile_definitions(${target} PRIVATE SORVANTA_WINDOW_PATH="$<TARGET_FILE:sorvanta>")
    add_dependencies(${target} sorvanta)
  endif()
endforeach()
