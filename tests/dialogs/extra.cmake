# The chord dialog fed by the real input port: a JACK server and a JACK client of the test's own,
# one test program at a time (see jack_test_programs in tests/CMakeLists.txt).
if(TARGET dialogs_held_chord_port_qtest)
  target_link_libraries(dialogs_held_chord_port_qtest PRIVATE PkgConfig::JACK)
  target_compile_definitions(dialogs_held_chord_port_qtest PRIVATE
                             SORVANTA_JACKD="${SORVANTA_JACKD}" SORVANTA_JACK_WAIT="${SORVANTA_JACK_WAIT}")
  set_target_properties(dialogs_held_chord_port_qtest PROPERTIES CROSSCOMPILING_EMULATOR
                        ${CMAKE_CURRENT_LIST_DIR}/../private_jack_shm.sh)
  set_tests_properties(dialogs_held_chord_port_qtest PROPERTIES RESOURCE_LOCK jack)
endif()
