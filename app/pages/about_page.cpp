/*
 * Builds the 关于 page from fixed labels at fixed positions. Only the version label and the service
 * link are kept as members, for other code to fill and connect.
 */
#include "app/pages/about_page.h"

#include "app/version.h"
#include "app/widgets/form_builder.h"

namespace ql::app {

AboutPage::AboutPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("关于页"));
    const FormBuilder form(this);
    QLabel* name = form.label("标签132", QStringLiteral("青鸾数策"), {20, 16, 200, 30});
    name->setFont(sizedFont(name, 16, true));
    form.label("标签131", QStringLiteral("版本号："), {20, 52, 60, 20});
    version = form.label("标签59", versionText(), {80, 52, 60, 20});
    QLabel* notice = form.label(
        "标签2",
        QStringLiteral(
            "说明：\n\n    \n\n    这个世界上，没有稳赚的计划，请不要经易相信任何人。\n\n    "
            "请合理使用软件，适当游戏，"
            "请勿沉迷。\n\n    软件客服QQ：55501234\n\n    提供临时会话功能，有事请直接说，不要问“在吗？”，"
            "“可以问你一个问题吗？”等等无关内容，有事请直接说，客服也很忙，也还有其它的事在做，有事直接说，"
            "需要回复时客服会回复。"),
        {20, 80, 370, 340});
    // Word wrap with top-left alignment lets the long notice flow down its 370 × 340 box.
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    serviceLink =
        form.link("超级链接", QStringLiteral("咨询、软件升级，点这里直接联系客服QQ"), {20, 430, 300, 20});
}

} // namespace ql::app
