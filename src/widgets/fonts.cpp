/*
 * Gives both requested face names the same ordered list of substitutes, which Qt consults when a
 * face is missing.
 */
#include "widgets/fonts.h"

#include <QFont>
#include <QStringList>

void InstallFontSubstitutions() {
    const QStringList gothicFaces = {"IPAPGothic", "IPA Pゴシック", "Noto Sans CJK JP",
                                     "VL PGothic", "IPAGothic"};
    for (const char* face : {kLabelFaceName, kDialogFaceName}) {
        QFont::insertSubstitutions(QString::fromUtf8(face), gothicFaces);
    }
}
