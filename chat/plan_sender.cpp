#include "chat/plan_sender.h"

#include "base/log.h"
#include "base/text_split.h"

namespace ql {

Picture renderPlanPicture(PictureCanvas& canvas, const PlanPost& post) {
    const std::vector<std::string> lines = splitText(post.text, "\r\n");
    canvas.clear();
    canvas.setTextColour(post.textColour);
    canvas.setBackgroundColour(post.backgroundColour);
    canvas.setHeight(kPictureLineHeight * static_cast<int>(lines.size()));
    // Lines are not wrapped: what passes the right edge is cut off.
    for (std::size_t i = 0; i < lines.size(); ++i)
        canvas.text(0, kPictureLineHeight * static_cast<int>(i), lines[i]);
    return canvas.picture();
}

int sendPlan(const std::vector<ChatRow>& rows, const std::function<PlanPost()>& readPost,
             ChatDesktop& desktop) {
    int delivered = 0;
    for (const ChatRow& row : rows) {
        if (!row.ticked)
            continue;
        const WindowId window = desktop.windows.findWindow(desktop.chatClasses, row.title);
        const PlanPost post = readPost();
        // A title whose window has gone goes through the same clipboard steps; nothing reaches a window.
        bool pasted = false;
        if (post.asPicture) {
            desktop.clipboard.setPicture(renderPlanPicture(desktop.canvas, post));
            pasted = window != kNoWindow && desktop.windows.paste(window);
        } else {
            const std::string saved = desktop.clipboard.text();
            desktop.clipboard.setText(post.text);
            pasted = window != kNoWindow && desktop.windows.paste(window);
            desktop.clipboard.setText(saved);
        }
        const bool entered = window != kNoWindow && desktop.windows.pressEnter(window);
        if (pasted && entered)
            ++delivered;
        else if (logEnabled(LogCategory::Chat))
            logLine(LogCategory::Chat, "no chat window took the plan for \"" + row.title + "\"");
    }
    return delivered;
}

} // namespace ql
