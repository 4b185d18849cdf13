/*
 * Setting the codes always signals and resets the working set to them, while the text signals only
 * when it differs from what is held.
 */
#include "app/models/plan_result.h"

namespace ql::app {

void PlanResult::setPlan(const QString& text, const QString& codes) {
    setText(text);
    setCodes(codes);
}

void PlanResult::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged(m_text);
}

void PlanResult::setCodes(const QString& codes) {
    m_codes = codes;
    emit codesChanged(m_codes);
    setWorkingCodes(codes);
}

void PlanResult::setWorkingCodes(const QString& codes) {
    m_workingCodes = codes;
    emit workingCodesChanged(m_workingCodes);
}

} // namespace ql::app
