# The JACK tests run a JACK server of their own (jackd from jackd2) and listen to the port and
# the synthesizer with JACK clients of their own (libjack-jackd2-dev).
pkg_check_modules(JACK REQUIRED IMPORTED_TARGET jack)
find_program(SORVANTA_JACKD jackd)
if(NOT SORVANTA_JACKD)
  set(SORVANTA_JACKD jackd)  # the tests then fail, naming the package to install
endif()
foreach(target IN ITEMS playback_port_out_test playback_synth_out_test)
  target_link_libraries(${target} PRIVATE PkgConfig::JACK)
  target_compile_definitions(${target} PRIVATE SORVANTA_JACKD="${SORVANTA_JACKD}")
endforeach()
