/*
 * Maps chord codes to the dialog's radio ids and back by offsets from each group's first id. Both
 * directions rely on the ids in a group being consecutive and in the order of the values they
 * stand for.
 */
#include "rules/chord_rules.h"

#include "harmony/chord_code.h"

namespace {

// The inversion radios in id order are "/1", "/2", "/3", "/0": inversion n is radio (n + 3) % 4.
int InversionRadio(int inversion) {
    // Inversion 1 gives (1 + 3) % 4 = 0, radio 1323; inversion 0 gives 3, radio 1326.
    return kFirstInversionRadio + (inversion + 3) % 4;
}

}  // namespace

ChordSelection ReadChordSelection(std::string_view code) {
    const ChordCodeChoices choices = ReadChordCodeChoices(code);
    ChordSelection selection;
    if (choices.prefix.recognised) {
        selection.relatedRadio = kFirstRelatedRadio + static_cast<int>(choices.prefix.related);
    }
    if (choices.degree > 0) {
        selection.degreeRadio =
            (choices.seventh ? kFirstSeventhRadio : kFirstTriadRadio) + choices.degree - 1;
    }
    // Inversion 0 is a real choice ("/0"), so only a negative number means that the code named
    // none.
    if (choices.inversion >= 0) selection.inversionRadio = InversionRadio(choices.inversion);
    return selection;
}

ChordSelection InitialChordSelection(const ThemeDocument& doc, int slotCode) {
    const int position = SlotCodePosition(slotCode);
    if (position < 0) return {};
    return ReadChordSelection(SlotText(doc, position).view());
}

BuiltChordCode BuildChordCode(const ChordSelection& selection) {
    BuiltChordCode code;
    if (selection.clear) {
        code.set("0");
        return code;
    }
    // A group without a choice holds 0, so its offset is far below zero and fails the range checks
    // below, which leaves the default.
    const int related = selection.relatedRadio - kFirstRelatedRadio;
    const int triad = selection.degreeRadio - kFirstTriadRadio;
    const int seventh = selection.degreeRadio - kFirstSeventhRadio;
    const int inversion = selection.inversionRadio - kFirstInversionRadio;
    const bool hasSeventh = seventh >= 0 && seventh < 7;
    int degree = 1;
    if (hasSeventh) {
        degree = seventh + 1;
    } else if (triad >= 0 && triad < 7) {
        degree = triad + 1;
    }
    // (inversion + 1) % 4 undoes InversionRadio. Radios 1303, 1320 and 1323 give D, degree 5 with
    // seventh and inversion 1: "D57/1".
    code.set(WriteChordCode(
        related >= 0 && related < kRelatedKeyCount ? static_cast<RelatedKey>(related)
                                                   : RelatedKey::O,
        degree, hasSeventh, inversion >= 0 && inversion < 4 ? (inversion + 1) % 4 : 0));
    return code;
}
