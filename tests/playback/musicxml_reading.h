// Reading back what a lead sheet's MusicXML holds, measure by measure: enough of the format for the
// tests (the elements lead_sheet.cpp writes and a notation program writes back).
#pragma once

#include <string>
#include <vector>

namespace musicxml_test {

// The text between <tag ...> and </tag> of each element `tag` in `text`, in order.
inline std::vector<std::string> Elements(const std::string& text, const std::string& tag) {
    std::vector<std::string> found;
    for (std::size_t at = 0;;) {
        std::size_t open = text.find("<" + tag, at);
        while (open != std::string::npos && text[open + 1 + tag.size()] != '>' &&
               text[open + 1 + tag.size()] != ' ' && text[open + 1 + tag.size()] != '/') {
            open = text.find("<" + tag, open + 1);
        }
        if (open == std::string::npos) break;
        const std::size_t bodyAt = text.find('>', open) + 1;
        if (text[bodyAt - 2] == '/') {  // <tag/>
            found.push_back("");
            at = bodyAt;
            continue;
        }
        const std::size_t close = text.find("</" + tag + ">", bodyAt);
        if (close == std::string::npos) break;
        found.push_back(text.substr(bodyAt, close - bodyAt));
        at = close;
    }
    return found;
}

inline std::string First(const std::string& text, const std::string& tag) {
    const std::vector<std::string> all = Elements(text, tag);
    return all.empty() ? std::string() : all.front();
}

// One note or chord symbol of a measure, in the order written.
struct Item {
    bool harmony = false;
    std::string name;  // a chord: "F#7/E#" from root, kind text and bass; a note: "C#4" or "rest"
    int duration = 0;  // divisions
    bool tieStart = false;
    bool tieStop = false;
    bool triplet = false;
};

inline std::string Alter(const std::string& alter) {
    if (alter == "1") return "#";
    if (alter == "2") return "##";
    if (alter == "-1") return "b";
    if (alter == "-2") return "bb";
    return "";
}

// The chord symbols and notes of one measure's text.
inline std::vector<Item> Items(const std::string& measure) {
    std::vector<Item> items;
    for (std::size_t at = 0;;) {
        const std::size_t harmony = measure.find("<harmony", at);
        const std::size_t note = measure.find("<note", at);
        if (harmony == std::string::npos && note == std::string::npos) break;
        Item item;
        if (harmony < note) {
            const std::size_t end = measure.find("</harmony>", harmony);
            const std::string body = measure.substr(harmony, end - harmony);
            item.harmony = true;
            std::string kindText;
            const std::size_t text = body.find("<kind text=\"");
            if (text != std::string::npos) {
                kindText = body.substr(text + 12, body.find('"', text + 12) - text - 12);
            }
            item.name = First(body, "root-step") + Alter(First(body, "root-alter")) + kindText;
            if (body.find("<bass") != std::string::npos)
                item.name += "/" + First(body, "bass-step") + Alter(First(body, "bass-alter"));
            at = end;
        } else {
            const std::size_t end = measure.find("</note>", note);
            const std::string body = measure.substr(note, end - note);
            if (body.find("<rest") != std::string::npos) {
                item.name = "rest";
            } else {
                item.name = First(body, "step") + Alter(First(body, "alter")) + First(body, "octave");
            }
            item.duration = std::stoi(First(body, "duration"));
            item.tieStart = body.find("<tie type=\"start\"") != std::string::npos;
            item.tieStop = body.find("<tie type=\"stop\"") != std::string::npos;
            item.triplet = body.find("<time-modification>") != std::string::npos;
            at = end;
        }
        items.push_back(item);
    }
    return items;
}

inline std::vector<std::vector<Item>> Measures(const std::string& document) {
    std::vector<std::vector<Item>> measures;
    for (const std::string& m : Elements(document, "measure")) measures.push_back(Items(m));
    return measures;
}

}  // namespace musicxml_test
