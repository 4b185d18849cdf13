#include "app/controllers/chat_sender.h"

#include "app/pages/settings_page.h"
#include "app/widgets/colour_picker.h"
#include "app/widgets/link_label.h"
#include "chat/chat_windows.h"
#include "ui/colour.h"
#include "ui/image_canvas.h"
#include "ui/qt_text.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace ql::app {
namespace {

void setPlanTextColour(QPlainTextEdit& planText, QPalette::ColorRole role, unsigned colour) {
    QPalette palette = planText.palette();
    palette.setColor(QPalette::Active, role, ui::qColour(colour));
    palette.setColor(QPalette::Inactive, role, ui::qColour(colour));
    planText.setPalette(palette);
}

} // namespace

ChatSender::ChatSender(SettingsPage& page, QPlainTextEdit& planText, Clipboard& clipboard,
                       ChatBackend backend)
    : m_page(page), m_planText(planText), m_clipboard(clipboard), m_windows(std::move(backend.windows)),
      m_chatClass(std::move(backend.chatClass)) {
    setPlanTextColour(planText, QPalette::Text, page.textColour->colour());
    setPlanTextColour(planText, QPalette::Base, page.backgroundColour->colour());
    connect(page.textColour, &ColourPicker::colourChanged, this,
            [this](unsigned colour) { setPlanTextColour(m_planText, QPalette::Text, colour); });
    connect(page.backgroundColour, &ColourPicker::colourChanged, this,
            [this](unsigned colour) { setPlanTextColour(m_planText, QPalette::Base, colour); });

    if (!m_windows) {
        page.chatStatus->setText(kChatNeedsX11 + ui::qt(backend.unavailable));
        page.refreshChatLink->setEnabled(false);
        page.testSend->setEnabled(false);
        page.autoSend->setEnabled(false);
        return;
    }
    connect(page.refreshChatLink, &LinkLabel::clicked, this, &ChatSender::refreshChatWindows);
    connect(page.testSend, &QPushButton::clicked, this, &ChatSender::sendPlan);
}

ChatSender::~ChatSender() = default;

void ChatSender::refreshChatWindows() {
    if (!m_windows)
        return;
    const std::vector<std::string> titles = ql::refreshChatWindows(*m_windows, m_chatClass);
    QTableWidget& list = *m_page.chatWindows;
    list.setRowCount(0);
    list.setRowCount(static_cast<int>(titles.size()));
    for (int row = 0; row < list.rowCount(); ++row) {
        auto* item = new QTableWidgetItem(ui::qt(titles[static_cast<std::size_t>(row)]));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        list.setItem(row, 0, item);
    }
}

std::vector<ChatRow> ChatSender::rows() const {
    std::vector<ChatRow> rows;
    const QTableWidget& list = *m_page.chatWindows;
    for (int row = 0; row < list.rowCount(); ++row) {
        if (const QTableWidgetItem* item = list.item(row, 0))
            rows.push_back({item->text().toStdString(), item->checkState() == Qt::Checked});
    }
    return rows;
}

PlanPost ChatSender::readPost() const {
    PlanPost post;
    post.text = ui::fromDisplayText(m_planText.toPlainText());
    post.asPicture = m_page.pictureSend->isChecked();
    post.textColour = ui::colourReference(m_planText.palette().color(QPalette::Text));
    post.backgroundColour = ui::colourReference(m_planText.palette().color(QPalette::Base));
    return post;
}

void ChatSender::sendPlan() {
    if (!m_windows)
        return;
    if (m_sending) {
        m_sendAgain = true;
        return;
    }
    m_sending = true;
    do {
        m_sendAgain = false;
        ChatDesktop desktop{*m_windows, m_clipboard, *m_page.pictureCanvas, m_chatClass};
        ql::sendPlan(
            rows(), [this] { return readPost(); }, desktop);
    } while (m_sendAgain);
    m_sending = false;
}

void ChatSender::sendAutomatically() {
    if (m_page.autoSend->isChecked())
        sendPlan();
}

} // namespace ql::app
