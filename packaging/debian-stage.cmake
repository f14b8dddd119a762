# Runs inside CPack on the staged tree, before the DEB generator packs it: what Debian expects of
# a package that `cmake --install` alone does not give. Man pages and the changelog are compressed
# with gzip -9n, as Debian's tools do (no name or time stamp inside).
set(usr ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${usr}/share/doc/sorvanta)
set(source ${CPACK_SORVANTA_SOURCE_DIR})
if(NOT IS_DIRECTORY ${doc})
  message(FATAL_ERROR "no ${doc}: configure with -DCMAKE_INSTALL_DOCDIR=share/doc/sorvanta")
endif()

function(run)
  execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Stripped as Debian's own packages are, without the sections that only name the compiler.
file(GLOB programs ${usr}/bin/*)
foreach(program IN LISTS programs)
  run(strip --remove-section=.comment --remove-section=.note ${program})
endforeach()
# The LV2 plug-in is a shared object: only what its loader needs stays, as dh_strip keeps it.
file(GLOB_RECURSE plugins ${usr}/lib/lv2/*.so)
foreach(plugin IN LISTS plugins)
  run(strip --remove-section=.comment --remove-section=.note --strip-unneeded ${plugin})
endforeach()

file(GLOB man_pages ${usr}/share/man/man*/*.[1-9])
foreach(page IN LISTS man_pages)
  run(gzip -9n ${page})
endforeach()

# The copyright file carries the license and changelog.gz the history, so their sources go.
file(REMOVE ${doc}/LICENSE ${doc}/CHANGELOG.md)
run(${source}/packaging/debian-docs copyright ${source}/LICENSE OUTPUT_FILE ${doc}/copyright)
run(${source}/packaging/debian-docs changelog ${source}/CHANGELOG.md ${CPACK_PACKAGE_VERSION}
    ${CPACK_PACKAGE_CONTACT} OUTPUT_FILE ${doc}/changelog)
run(gzip -9n ${doc}/changelog)

file(MAKE_DIRECTORY ${usr}/share/lintian/overrides)
file(COPY_FILE ${source}/packaging/lintian-overrides ${usr}/share/lintian/overrides/sorvanta)
