/*
 * Picks the first existing folder from a fixed order of candidates, falling back to the current
 * folder unchecked.
 */
#include "rules/start_folder_rules.h"

#include <sys/stat.h>

namespace {

bool IsFolder(const std::string& path) {
    struct stat info;
    // stat follows symbolic links, so a link to a folder counts as one.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string OpenDialogStartFolder(const std::string& currentFolder,
                                  const std::string& programFolder, const std::string& homeFolder) {
    const std::string beside = currentFolder + "/Theme";
    if (IsFolder(beside)) return beside;
    const std::string installed = programFolder + "/../share/sorvanta/Theme";
    // With an empty program folder the path would start at the file system's root.
    if (!programFolder.empty() && IsFolder(installed)) return installed;
    if (IsFolder(homeFolder)) return homeFolder;
    return currentFolder;
}
