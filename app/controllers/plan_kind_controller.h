#pragma once
// The plan kinds on the 公式 page: the fourteen radio buttons, saving and loading a kind's settings
// in the record file, the start choice and the plan-type choice.

#include <QObject>

namespace ql {
class TableStore;
struct PlanKind;
} // namespace ql

namespace ql::app {

class FormulaPage;
class MessageSink;

class PlanKindController : public QObject {
    Q_OBJECT
  public:
    PlanKindController(FormulaPage& page, TableStore& store, MessageSink& messages);

    void selectPlanKind(const PlanKind& kind);
    void saveKindSettings();
    void loadKindSettings();
    void onStartChoice(int index);
    void onPlanTypeChoice(int index);

    // Start-up: the settings of the key in the box, then the kind 定位.
    void loadAtStartUp();

  private:
    FormulaPage& m_page;
    TableStore& m_store;
    MessageSink& m_messages;
};

} // namespace ql::app
