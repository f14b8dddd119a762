# The Debian changelog and copyright file that packaging/debian-docs writes from the project's own.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME packaging_debian_docs
           COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/debian_docs_test.py)
  set_tests_properties(packaging_debian_docs PROPERTIES LABELS packaging
    ENVIRONMENT "SORVANTA_SOURCE_DIR=${PROJECT_SOURCE_DIR};SORVANTA_VERSION=${PROJECT_VERSION}")
endif()
