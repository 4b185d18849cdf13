#include "app/panels/reduction_panel.h"

#include "app/widgets/form_builder.h"

namespace ql::app {

ReductionPanel::ReductionPanel(QWidget* parent) : QGroupBox(QStringLiteral("单式计划号码缩水"), parent) {
    setObjectName(QStringLiteral("分组框5"));
    const FormBuilder r(this);
    bets = r.edit("缩水号码编辑框", QString(), {6, 20, 176, 22});
    const FormBuilder d(r.group("分组框6", QStringLiteral("保留组选计划号"), {6, 46, 176, 70}));
    for (int i = 0; i < 10; ++i) {
        const QByteArray name = "选" + QByteArray::number(i);
        digits[static_cast<std::size_t>(i)] =
            d.checkBox(name.constData(), QString::number(i), {6 + (i % 5) * 34, 18 + (i / 5) * 24, 32, 20});
    }
    const FormBuilder parity(r.group("分组框9", QStringLiteral("号码单双"), {6, 120, 176, 44}));
    odd = parity.radio("单选择框", QStringLiteral("单"), {10, 18, 60, 20});
    even = parity.radio("双选择框", QStringLiteral("双"), {80, 18, 60, 20});
    const FormBuilder kinds(r.group("分组框8", QStringLiteral("号码类型"), {6, 168, 176, 44}));
    leopard = kinds.checkBox("豹子选择框", QStringLiteral("豹子"), {6, 18, 54, 20});
    group3 = kinds.checkBox("组三选择框", QStringLiteral("组三"), {62, 18, 54, 20});
    group6 = kinds.checkBox("组六选择框", QStringLiteral("组六"), {118, 18, 54, 20});
    resetLink = r.link("重新初始号码超级链接框3", QStringLiteral("重新初始号码"), {6, 218, 84, 18});
    copyLink = r.link("超级链接框3", QStringLiteral("复制当前号码"), {96, 218, 84, 18});
    reduceLink = r.link("开始缩水号码超级链接框2", QStringLiteral("开始缩水号码"), {6, 242, 84, 18});
    r.label("标签134", QStringLiteral("注数"), {96, 242, 30, 18});
    betCount = r.label("缩水后数标签", QStringLiteral("120"), {128, 242, 54, 18});
}

} // namespace ql::app
