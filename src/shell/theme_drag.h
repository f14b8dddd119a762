// Dragging the loop out of the window: Ctrl and a drag from the theme cell (テーマ) hand a .mid of
// the current theme, two passes in the mode the アルペジオ box shows, to the drop target as a file,
// as sequencers and file managers take one. A plain click on the cell opens a theme as before;
// a press with Ctrl only starts the drag. The file is written by sorvanta-export, so that it is
// the tool's own .mid, into a folder of the user's under the temporary folder.
#pragma once

#include <QString>
#include <string>

struct Engine;
class QMimeData;
class QWidget;

// Window thread. The export tool: beside the program (as installed), in the build tree's
// export/, else on the PATH; empty when there is none.
QString ExportToolPath();
// Window thread. Writes the .mid of the engine's document with the export tool at `tool` and
// returns its path; empty with `error` set when the tool is missing or fails.
QString ThemeMidiForDrag(const Engine& engine, const QString& tool, std::string& error);
// Window thread. What the drag carries: the file's URL.
QMimeData* ThemeDragData(const QString& midiPath);
// Window thread. Makes `themeCell` a drag source as above; the filter belongs to the cell.
void InstallThemeDrag(QWidget* themeCell, Engine& engine);
