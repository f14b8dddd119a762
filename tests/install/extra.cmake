# Installs into a temporary prefix and validates the desktop entry and the metainfo.
if(SORVANTA_GUI AND TARGET sorvanta-export)
  add_test(NAME install_tree
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_install.sh ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(install_tree PROPERTIES LABELS install)
endif()
