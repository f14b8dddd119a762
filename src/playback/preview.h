// The previews of the chord, key and range dialogs: the chord a choice would give, struck on the
// preview channel with the treble program at the treble velocity until the next choice or the end
// of the dialog. The notes come from a copy of the document with the chosen value in it.
#pragma once

#include <string_view>

#include "document/theme_document.h"
#include "harmony/harmony_types.h"
#include "playback/preview_chord.h"

struct Engine;

// Any thread. The notes block mode strikes for `code` with the document's key and range note;
// `frame` is the engine's frame, placed anew from the range note as Play places it.
PreviewChord ChordPreviewNotes(const ThemeDocument& doc, const PitchFrame& frame,
                               std::string_view code);
// Any thread. The tonic triad of the document's key (O1/0) as block mode plays it.
PreviewChord TonicPreviewNotes(const ThemeDocument& doc, const PitchFrame& frame);

// Window thread. Releases the preview chord that sounds, sets the preview channel to the treble
// program and strikes `chord` at the treble velocity. The ticks never use that channel, so no lock.
void SoundPreviewChord(Engine& engine, const PreviewChord& chord);
// Window thread. Releases the preview chord that sounds; sends nothing when none does.
void ReleasePreviewChord(Engine& engine);
