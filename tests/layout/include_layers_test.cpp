// Every include of src/ stays within its layer or goes down (src/layers.txt), and no chain of
// includes comes back to where it started.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const fs::path kSource = fs::path(SORVANTA_SOURCE_DIR) / "src";

using Layers = std::map<std::string, std::set<std::string>>;  // folder -> folders it names

Layers ReadLayers() {
    Layers layers;
    std::ifstream in(kSource / "layers.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto colon = line.find(':');
        std::istringstream below(line.substr(colon + 1));
        std::set<std::string>& names = layers[line.substr(0, colon)];
        for (std::string name; below >> name;) names.insert(name);
    }
    return layers;
}

// Every folder a folder may include: itself and the closure of what it names.
std::set<std::string> Reachable(const Layers& layers, const std::string& folder) {
    std::set<std::string> seen{folder};
    std::vector<std::string> todo{folder};
    while (!todo.empty()) {
        const std::string next = todo.back();
        todo.pop_back();
        const auto it = layers.find(next);
        if (it == layers.end()) continue;
        for (const std::string& name : it->second) {
            if (seen.insert(name).second) todo.push_back(name);
        }
    }
    return seen;
}

struct Include {
    std::string file;  // relative to src/
    int line;
    std::string target;  // as written, relative to src/
};

std::vector<Include> ReadIncludes() {
    static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Include> includes;
    for (const auto& entry : fs::recursive_directory_iterator(kSource)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        std::ifstream in(entry.path());
        std::string text;
        int number = 0;
        while (std::getline(in, text)) {
            ++number;
            std::smatch match;
            if (std::regex_search(text, match, kInclude)) {
                includes.push_back(
                    {fs::relative(entry.path(), kSource).string(), number, match[1]});
            }
        }
    }
    return includes;
}

std::string FolderOf(const std::string& path) {
    return path.substr(0, path.find('/'));
}

TEST(IncludeLayers, TheLayerListNamesOnlyLayersBelowAndHasNoCircle) {
    const Layers layers = ReadLayers();
    ASSERT_FALSE(layers.empty()) << "src/layers.txt is missing or empty";
    for (const auto& [folder, names] : layers) {
        for (const std::string& name : names) {
            EXPECT_TRUE(layers.count(name)) << folder << " names " << name << ", which is no layer";
            EXPECT_FALSE(Reachable(layers, name).count(folder))
                << "layers.txt: " << folder << " and " << name << " reach each other";
        }
    }
    for (const auto& entry : fs::directory_iterator(kSource)) {
        if (!entry.is_directory()) continue;
        bool holdsCode = false;
        for (const auto& file : fs::directory_iterator(entry.path())) {
            const std::string ext = file.path().extension().string();
            holdsCode = holdsCode || ext == ".h" || ext == ".cpp";
        }
        if (holdsCode) {
            EXPECT_TRUE(layers.count(entry.path().filename().string()))
                << "src/" << entry.path().filename().string() << " is not listed in src/layers.txt";
        }
    }
}

TEST(IncludeLayers, NoIncludeGoesUpALayer) {
    const Layers layers = ReadLayers();
    for (const Include& include : ReadIncludes()) {
        if (include.target.find('/') == std::string::npos) continue;  // a generated file (moc, ui)
        const std::string from = FolderOf(include.file);
        const std::string to = FolderOf(include.target);
        EXPECT_TRUE(Reachable(layers, from).count(to))
            << "src/" << include.file << ":" << include.line << " includes " << include.target
            << ": " << from << " may not include " << to;
    }
}

TEST(IncludeLayers, NoFileIncludesItselfThroughOthers) {
    std::map<std::string, std::vector<const Include*>> edges;
    const std::vector<Include> includes = ReadIncludes();
    for (const Include& include : includes) edges[include.file].push_back(&include);
    // A .cpp and its header count as one unit, so that two files which call each other show as
    // a circle even though each includes only the other's header.
    auto unit = [](std::string path) {
        if (path.size() > 4 && path.ends_with(".cpp")) path.replace(path.size() - 4, 4, ".h");
        return path;
    };
    std::map<std::string, std::set<std::string>> graph;
    std::map<std::pair<std::string, std::string>, const Include*> where;
    for (const Include& include : includes) {
        const std::string a = unit(include.file), b = unit(include.target);
        if (a == b) continue;
        graph[a].insert(b);
        where.emplace(std::make_pair(a, b), &include);
    }
    std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& node) {
        state[node] = 1;
        path.push_back(node);
        for (const std::string& next : graph[node]) {
            if (state[next] == 1) {
                std::string circle;
                for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it)
                    circle += *it + " -> ";
                const Include* at = where[{node, next}];
                ADD_FAILURE() << "src/" << at->file << ":" << at->line
                              << " closes a circle: " << circle << next;
            } else if (state[next] == 0) {
                visit(next);
            }
        }
        path.pop_back();
        state[node] = 2;
    };
    for (const auto& [node, targets] : graph) {
        if (state[node] == 0) visit(node);
    }
}

// The list is the layering's one home: every layer a folder names is one its files include, and
// the build makes its links from the list (src/CMakeLists.txt reads it), so no CMake file links
// one layer's library to another's by name.
TEST(IncludeLayers, TheListNamesWhatTheIncludesUseAndTheBuildLinksNoLayerByHand) {
    const Layers layers = ReadLayers();
    std::map<std::string, std::set<std::string>> used;
    for (const Include& include : ReadIncludes()) {
        if (include.target.find('/') == std::string::npos) continue;
        used[FolderOf(include.file)].insert(FolderOf(include.target));
    }
    for (const auto& [folder, names] : layers) {
        for (const std::string& name : names) {
            EXPECT_TRUE(used[folder].count(name))
                << "layers.txt: " << folder << " names " << name << ", which none of its files include";
        }
    }
    static const std::regex kLinks(R"((target_link_libraries|sorvanta_layer)\s*\(([^)]*)\))");
    static const std::regex kLayerLibrary(R"(\bsorvanta_([a-z0-9_]+)\b)");
    for (const fs::path& file : {kSource / "CMakeLists.txt", kSource / "export/CMakeLists.txt",
                                 kSource / "plugin/CMakeLists.txt"}) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        const std::string cmake = text.str();
        for (auto call = std::sregex_iterator(cmake.begin(), cmake.end(), kLinks);
             call != std::sregex_iterator(); ++call) {
            const std::string arguments = (*call)[2];
            auto name = std::sregex_iterator(arguments.begin(), arguments.end(), kLayerLibrary);
            // target_link_libraries names its target first (a program or a module may link the
            // layer it runs); sorvanta_layer its bare folder.
            if ((*call)[1] == "target_link_libraries") {
                if (name == std::sregex_iterator() || !layers.count((*name)[1])) continue;
                ++name;
            }
            for (; name != std::sregex_iterator(); ++name) {
                EXPECT_FALSE(layers.count((*name)[1]))
                    << file << " links sorvanta_" << (*name)[1] << " by hand: " << (*call)[0];
            }
        }
    }
}

}  // namespace
