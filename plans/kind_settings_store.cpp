#include "plans/kind_settings_store.h"

#include "store/table_store.h"

namespace ql {
namespace {

constexpr int kKeyField = 1;
constexpr int kSettingsField = 2;
constexpr int kRemarkField = 3;
constexpr int kExtraField = 4;

bool findKindRecord(TableStore& store, std::string_view recordKey) {
    store.goToFirst();
    return store.find([recordKey](const TableStore& record) { return record.read(kKeyField) == recordKey; });
}

} // namespace

std::string saveKindSettings(TableStore& store, std::string_view recordKey, const PlanSettings& settings,
                             std::span<const FoundRowTexts> rows) {
    if (!findKindRecord(store, recordKey))
        return std::string(kSaveNotFoundMessage);
    const FormulaListFields fields = splitFormulaListText(buildFormulaListText(rows));
    if (!store.write(kSettingsField, buildPlanSettingsText(settings)) ||
        !store.writeBytes(kRemarkField, fields.remark) || !store.writeBytes(kExtraField, fields.extra))
        return std::string(kSaveFailedMessage) + store.lastError();
    return {};
}

KindSettingsLoad loadKindSettings(TableStore& store, std::string_view recordKey) {
    KindSettingsLoad load;
    if (!findKindRecord(store, recordKey)) {
        load.message = kLoadNotFoundMessage;
        return load;
    }
    load.settings = parsePlanSettingsText(store.read(kSettingsField));
    const std::string remark = store.readBytes(kRemarkField).value_or("");
    const std::string extra = store.readBytes(kExtraField).value_or("");
    load.rows = parseFormulaListText(joinFormulaListFields(remark, extra));
    return load;
}

} // namespace ql
