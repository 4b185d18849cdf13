/*
 * Reads and writes a plan kind's record in a TableStore, found by the record whose key field
 * equals recordKey. Saving writes the settings text and the formula list split over two fields.
 * Loading joins those two fields again before parsing. Save returns the message to show; load puts
 * a missing record in its message.
 */
#include "plans/kind_settings_store.h"

#include "base/gbk.h"
#include "store/table_store.h"

namespace ql {
namespace {

// The fields of 识别, 信息, 备注 and 备1 as the header names them.
constexpr int kKeyField = 1;
constexpr int kSettingsField = 2;
constexpr int kRemarkField = 3;
constexpr int kExtraField = 4;

bool findKindRecord(TableStore& store, std::string_view recordKey) {
    // The search starts at the first record, whatever record an earlier call left current.
    store.goToFirst();
    return store.find([recordKey](const TableStore& record) { return record.read(kKeyField) == recordKey; });
}

} // namespace

std::string saveKindSettings(TableStore& store, std::string_view recordKey, const PlanSettings& settings,
                             std::span<const FoundRowTexts> rows) {
    // The look-up and the three fields are one change: all of them are written, or none.
    const TableStore::ChangeLock lock = store.lockForChange();
    // If the lock fails, no field is written and the store's last error follows the failure
    // prefix.
    if (!lock)
        return std::string(kSaveFailedMessage) + store.lastError();
    if (!findKindRecord(store, recordKey))
        return std::string(kSaveNotFoundMessage);
    // The list text is split into the two fields, and the settings text is written as GBK, all in
    // one write call.
    FormulaListFields fields = splitFormulaListText(buildFormulaListText(rows));
    if (!store.writeFields({{kSettingsField, utf8ToGbk(buildPlanSettingsText(settings))},
                            {kRemarkField, std::move(fields.remark)},
                            {kExtraField, std::move(fields.extra)}}))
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
    // A field with no bytes reads as empty text instead of failing the load.
    const std::string remark = store.readBytes(kRemarkField).value_or("");
    const std::string extra = store.readBytes(kExtraField).value_or("");
    load.rows = parseFormulaListText(joinFormulaListFields(remark, extra));
    return load;
}

} // namespace ql
