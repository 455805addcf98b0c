/*
 * Keeps the most recent code as the selected top row of a combo's item model, working on whole
 * rows so that a code and its name stay together.
 */
#include "uikit/RecentCombo.h"

#include <QComboBox>
#include <QStandardItemModel>

namespace varnok {

bool PutFirstInRecentList(QComboBox* ACombo, const QString& ACode, const QString& AName, int AMaxCount) {
    if (!ACombo) return false;
    auto* model = qobject_cast<QStandardItemModel*>(ACombo->model());
    if (!model) return false;
    const int at = ACombo->findText(ACode, Qt::MatchExactly);
    bool added = false;
    if (at > 0) {
        // takeRow passes the items to the caller without deleting them, and insertRow gives them
        // back to the model.
        const QList<QStandardItem*> row = model->takeRow(at);
        model->insertRow(0, row);
    } else if (at < 0) {
        // Makes room before the insertion: with AMaxCount 10 and 10 rows, one goes and the new row
        // is the tenth. The test for rowCount() > 0 ends the loop when AMaxCount is 0 or less.
        while (model->rowCount() > 0 && model->rowCount() >= AMaxCount)
            model->removeRow(model->rowCount() - 1);
        model->insertRow(0, {new QStandardItem(ACode), new QStandardItem(AName)});
        added = true;
    }
    ACombo->setCurrentIndex(0);
    return added;
}

}  // namespace varnok
