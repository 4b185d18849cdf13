#pragma once
// `sendPlan`: the publication text pasted into every ticked chat window, as text or as a picture
// of the text, and sent there with Enter.

#include "chat/clipboard.h"
#include "chat/picture_canvas.h"
#include "chat/window_system.h"

#include <functional>
#include <string>
#include <vector>

namespace ql {

// The plan picture: 434 pixels wide, 14 pixels per line of text.
inline constexpr int kPictureWidth = 434;
inline constexpr int kPictureLineHeight = 14;

// A row of the recipient list `列表框`: a window title and its check box.
struct ChatRow {
    std::string title;
    bool ticked = false;
};

// What the window holds when a window is served: the publication text of `编辑框` ("\r\n" line
// ends), whether `图片样式发送` is ticked, and the colours of `编辑框`.
struct PlanPost {
    std::string text;
    bool asPicture = false;
    unsigned textColour = 0x000000;
    unsigned backgroundColour = 0xFFFFFF;
};

// Where a plan is sent: the desktop's windows and clipboard, the off-screen canvas `画板2` (434
// wide), and the window classes of the chat windows.
struct ChatDesktop {
    WindowSystem& windows;
    Clipboard& clipboard;
    PictureCanvas& canvas;
    WindowClasses chatClasses;
};

// The text drawn on the canvas in the post's colours, one line every 14 pixels from the top-left
// corner, the canvas 14 pixels high per line; its content as a picture.
Picture renderPlanPicture(PictureCanvas& canvas, const PlanPost& post);

// Serves the ticked rows from first to last: finds the window, reads the post (`readPost`, once per
// window, so a change made meanwhile reaches the later windows), puts it on the clipboard, pastes
// it and presses Enter. A text post puts the clipboard's earlier text back after its paste; a
// picture stays on the clipboard. A title with no window sends nothing. The number of windows that
// received the plan.
int sendPlan(const std::vector<ChatRow>& rows, const std::function<PlanPost()>& readPost,
             ChatDesktop& desktop);

} // namespace ql
