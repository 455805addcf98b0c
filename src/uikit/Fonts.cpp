/*
 * Maps Windows font names to the Korean font.
 */
#include "uikit/Fonts.h"

#include <QFont>

namespace varnok {

void InstallFontSubstitutions() {
    // The static's initialiser runs once, so repeated calls add no duplicates.
    static const bool done = [] {
        for (const char* name : {"굴림", "굴림체", "맑은 고딕", "Gulim", "GulimChe", "Malgun Gothic"})
            QFont::insertSubstitution(QString::fromUtf8(name), kKoreanFontFamily);
        return true;
    }();
    (void)done;
}

}  // namespace varnok
