# The Debian package, made by CPack's DEB generator from the install rules (scripts/package runs
# it); debian-stage.cmake turns the staged tree into what Debian expects before it is packed. The
# description is wrapped for a terminal of 80 columns.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Sorvanta developers <developers@sorvanta.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "loop a chord progression and find a melody by ear")
set(CPACK_PACKAGE_DESCRIPTION [=[
Sorvanta plays a progression of sixteen chord slots in an endless loop, as
block chords or as arpeggios that follow the meter, while you listen and find
a tune on your own instrument.

You choose a key, one of ten meters, a tempo, a General MIDI instrument and a
velocity for the bass and the treble part, and a range note. Each chord slot
holds a short code relative to the key, so a progression keeps its meaning
when the key changes. Themes are small text files; nine examples come with the
package.

Sound comes from a built-in General MIDI synthesizer, and every note also goes
to a MIDI port named Sorvanta for an external synthesizer or a digital audio
workstation. The sorvanta-export command renders a theme to an audio file
(WAV, FLAC, Ogg Vorbis, Opus or MP3), a Standard MIDI File or a list of MIDI
messages.

The LV2 plug-in Sorvanta (urn:sorvanta:lv2) plays a theme inside a digital
audio workstation: on the host's bars and tempo, onto a MIDI track.]=])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The labels are Japanese and every sound comes from the SoundFont: without either the program
# starts but can be neither read nor heard, so both are Depends. Any Japanese Gothic font will do;
# the output level is set for this SoundFont, so no other stands in for it. FluidSynth is loaded
# when the synthesizer starts (midi/fluid_library.h), not linked, so dpkg-shlibdeps does not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libfluidsynth3, fluid-soundfont-gm, fonts-ipafont-gothic | fonts-japanese-gothic")
# Qt's own dialog texts in Japanese; the program reads well without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian-stage.cmake)
# Read by debian-stage.cmake, which runs inside CPack and sees only CPACK_ variables.
set(CPACK_SORVANTA_SOURCE_DIR ${PROJECT_SOURCE_DIR})
include(CPack)
