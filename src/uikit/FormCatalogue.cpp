/*
 * Keeps the window rows in a list searched from the front, so the order of adding decides which
 * row wins when several match. Saving goes from a window to its row and then to a string;
 * reopening goes from the string back to a row and key. The free functions look up the current
 * context's catalogue and call the row's own functions.
 */
#include "uikit/FormCatalogue.h"

#include <algorithm>

#include "foundation/Format.h"
#include "foundation/ProcessContext.h"

namespace varnok {

void TFormCatalogue::Add(TFormRow ARow) {
    const auto it =
        std::find_if(FRows.begin(), FRows.end(), [&](const TFormRow& R) { return R.Action == ARow.Action; });
    if (it != FRows.end())
        *it = std::move(ARow);
    else
        FRows.push_back(std::move(ARow));
}

// The pointer leads into the vector; a later Add may move the rows, so do not keep it.
const TFormRow* TFormCatalogue::Row(const std::string& AAction) const {
    for (const TFormRow& row : FRows)
        if (row.Action == AAction) return &row;
    return nullptr;
}

const TFormRow* TFormCatalogue::SavedRowOf(const QWidget* AForm) const {
    if (!AForm) return nullptr;
    for (const TFormRow& row : FRows)
        if (!row.SavedName.empty() && row.Holds && row.Holds(AForm)) return &row;
    return nullptr;
}

std::string TFormCatalogue::SavedString(const QWidget* AForm) const {
    const TFormRow* row = SavedRowOf(AForm);
    if (!row) return {};
    // SavedRowOf has ruled out an empty SavedName, which back() needs.
    if (!row->Keyed || row->SavedName.back() != '_') return AForm->objectName().toStdString();
    // SavedKey wins over KeyOf even when it returns an empty key, which leaves the window unsaved.
    const std::string key = row->SavedKey ? row->SavedKey(AForm)
                            : row->KeyOf  ? row->KeyOf(AForm)
                                          : std::string();
    return key.empty() ? std::string() : row->SavedName + key;
}

const TFormRow* TFormCatalogue::SavedRowFor(const std::string& ASaved, std::string* AKey) const {
    for (const TFormRow& row : FRows) {
        const std::string& name = row.SavedName;
        if (name.empty()) continue;
        if (row.Keyed && name.back() == '_') {
            // The prefix with regard to case, and a key after it.
            if (ASaved.size() <= name.size() || ASaved.compare(0, name.size(), name) != 0) continue;
            // With the prefix "Chat_", "Chat_7" gives the key "7".
            if (AKey) *AKey = ASaved.substr(name.size());
            return &row;
        }
        if (SameTextAscii(ASaved, name)) {
            if (AKey) *AKey = row.Key;
            return &row;
        }
    }
    return nullptr;
}

TFormCatalogue& FormCatalogue() {
    return ContextOwned<TFormCatalogue>();
}

QWidget* OpenCatalogueForm(const std::string& AAction, const std::string& AKey, const TJson& AArgs) {
    const TFormRow* row = FormCatalogue().Row(AAction);
    if (!row || !row->Open) return nullptr;
    // An empty key falls back to the row's own.
    return row->Open(AKey.empty() ? row->Key : AKey, AArgs);
}

QWidget* CatalogueFormIfAny(const std::string& AAction, const std::string& AKey) {
    const TFormRow* row = FormCatalogue().Row(AAction);
    if (!row || !row->FormIfAny) return nullptr;
    return row->FormIfAny(AKey.empty() ? row->Key : AKey);
}

}  // namespace varnok
