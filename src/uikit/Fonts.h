#pragma once
// The Windows font names of the designed windows ("굴림", "굴림체", "맑은 고딕") stand for the installed
// Korean font. Called once when the first window is made; later calls do nothing.

#include <QString>

namespace varnok {

inline const QString kKoreanFontFamily = QStringLiteral("Noto Sans CJK KR");

void InstallFontSubstitutions();

}  // namespace varnok
