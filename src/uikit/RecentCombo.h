#pragma once
// The recent-stock lists of the program's stock combos: codes as the items' text, names beside them in
// a second column, the latest on top.

#include <QString>

class QComboBox;

namespace varnok {

// Puts the code at the top of the combo's list and selects it: a listed code moves up with its name,
// a new one comes in with its name, dropping the oldest entries so that at most AMaxCount stay. Gives
// true when the code was new.
bool PutFirstInRecentList(QComboBox* ACombo, const QString& ACode, const QString& AName, int AMaxCount);

}  // namespace varnok
