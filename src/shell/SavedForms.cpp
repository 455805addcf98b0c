/*
 * Turns windows into saved strings and saved strings into reopening steps, both by the form
 * catalogue, so a string is understood at the next start only while its row still matches.
 */
#include "shell/SavedForms.h"

#include "uikit/FormCatalogue.h"
#include "uikit/FormRegistry.h"

namespace varnok {

std::string SavedFormString(const QWidget* AForm) {
    return AForm ? FormCatalogue().SavedString(AForm) : std::string();
}

TJson OpenedFormsJA() {
    TJson ja = TJson::array();
    for (QWidget* form : FormRegistry().Forms()) {
        // Windows taken off the screen as the program ends still count as visible, so they are
        // kept.
        if (!form->isVisible()) continue;
        const std::string saved = SavedFormString(form);
        if (!saved.empty()) ja.push_back(saved);
    }
    return ja;
}

TSavedFormStep SavedFormStep(const std::string& ASaved) {
    std::string key;
    const TFormRow* row = FormCatalogue().SavedRowFor(ASaved, &key);
    if (!row || !row->Reopen) return {};
    TSavedFormStep step;
    step.DelayMs = row->ReopenDelayMs;
    if (row->ReopenAction) {
        const auto [action, partner] = row->ReopenAction(key);
        // Returns a fresh step, so the delay set above is dropped too.
        if (action.empty()) return {};
        // A partner beside the action makes it a partner's chat.
        step.Kind = partner.empty() ? TSavedFormStep::skAction : TSavedFormStep::skPartnerChat;
        step.Action = action;
        step.Key = partner;
        return step;
    }
    step.Kind = row->Keyed ? TSavedFormStep::skKeyed : TSavedFormStep::skAction;
    step.Action = row->Action;
    step.Key = row->Keyed ? key : std::string();
    return step;
}

}  // namespace varnok
