// Where the open dialog starts the first time: the "Theme" folder below the current folder, else
// the example themes installed beside the program (PREFIX/share/sorvanta/Theme for PREFIX/bin),
// else the user's home folder, else the current folder.
#pragma once

#include <string>

// Window thread.
std::string OpenDialogStartFolder(const std::string& currentFolder,
                                  const std::string& programFolder, const std::string& homeFolder);
