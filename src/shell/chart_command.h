// The right-click menu's "コード譜を書き出す…": the theme's chord chart as a one-page PDF, in
// concert pitch, with a save dialog (its folder remembered for this run).
#pragma once

#include "shell/context_menu.h"

struct Engine;
class QWidget;

// Window thread. The menu item.
ContextMenuItem ChartMenuItem(Engine& engine, QWidget* owner);
// Window thread. Asks for a .pdf name and writes the chart of the theme as it is now, in the mode
// of the アルペジオ box as the document holds it.
void ExportChartCommand(Engine& engine, QWidget* owner);
