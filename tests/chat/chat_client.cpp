// A stand-in chat program for the chat sending tests: real X11 top-level windows with the class and
// titles of chat windows (and the menus, helpers, dialogs and child windows a chat program also
// has). A chat window pastes the clipboard on Ctrl+V (a picture when the clipboard offers BMP,
// otherwise UTF-8 text) and on Return appends what it would send to the log file:
//
//   title <TAB> text with \\, \t, \r and \n escaped <TAB> picture
//
// where picture is empty or "WIDTHxHEIGHT checksum=HEX background=RRGGBB" (checksum as in
// picture_checksum.h, background the top-left pixel). The windows show the title, what was sent
// and what waits in the input.
//
// Usage: ql-test-chat-client --log FILE --ready FILE [--at X,Y] [--columns N] WINDOW...
//   chat:TITLE    a chat window (class TXGuiFoundation, _NET_WM_NAME and WM_NAME)
//   chat/CLASS:TITLE  a chat window of another class
//   legacy:TITLE  a chat window with a Latin-1 WM_NAME only
//   other:TITLE   a window of another program's class
//   owned:TITLE   a dialog of the chat class owned by the first chat window (WM_TRANSIENT_FOR)
//   child:TITLE   a child window of the chat class inside the first chat window
//   popup:TITLE   an override-redirect popup of the chat class (menus, floating helpers)
// Top-level windows are laid out in rows of N (3) from X,Y (10,10). When all windows are shown,
// FILE of --ready receives "title<TAB>window id" per window.

#include "picture_checksum.h"

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>

namespace {

// The class that marks a chat window; chat/CLASS windows use their own class instead, and other:
// windows use OtherProgram.
constexpr const char* kChatClass = "TXGuiFoundation";
// Size of each top-level window; with the 10-pixel gap it sets the grid step in createWindow, e.g.
// the second column starts at 10 + 460 = 470.
constexpr int kWidth = 450;
constexpr int kHeight = 250;
// Bound on waiting for one selection event, counted as 250 polls of 20 ms.
constexpr long kSelectionWaitMs = 5000;

// A decoded picture, top row first, with width * height entries in rgb.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned long> rgb; // 0xRRGGBB
};

struct Message {
    std::string text;
    std::optional<Picture> picture;
};

// alive turns false on DestroyNotify so that find stops matching the id; draw is set only for
// top-level windows, so redraw does nothing for children and popups.
struct ChatWindow {
    Window id = 0;
    std::string kind; // without its class
    std::string title;
    bool alive = true;
    Message input;
    std::vector<Message> sent;
    XftDraw* draw = nullptr;
};

Display* display = nullptr;
int screen = 0;
XftFont* font = nullptr;
XftFont* boldFont = nullptr;
std::string logPath;
std::vector<ChatWindow> windows;
int originX = 10;
int originY = 10;
int columns = 3;

Atom atom(const char* name) {
    return XInternAtom(display, name, False);
}

// Keeps text inside one tab-separated log field by turning backslash, tab, CR and LF into
// two-character escapes; the backslash is doubled so that the escapes read back unambiguously.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Waits for an event of the type for the window, leaving every other event queued.
bool waitForEvent(Window window, int type, XEvent& event) {
    // Polls the connection in 20 ms steps instead of blocking in XNextEvent so that other events
    // stay queued for the main loop; every poll counts as a full 20 ms, even one that returns
    // early.
    long waited = 0;
    while (waited < kSelectionWaitMs) {
        if (XCheckTypedWindowEvent(display, window, type, &event))
            return true;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 20);
        waited += 20;
    }
    return false;
}

// Reads and deletes the property, following an INCR transfer to its end.
std::optional<std::string> takeProperty(Window window, Atom property, Atom* type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reading with delete set to True is what tells an INCR sender to go on with its next chunk; 1
    // << 24 in 32-bit units takes the whole value in one read.
    if (XGetWindowProperty(display, window, property, 0, 1 << 24, True, AnyPropertyType, &actualType, &format,
                           &count, &after, &data) != Success)
        return std::nullopt;
    // Xlib returns format 32 data as an array of long, so each item takes sizeof(long) bytes
    // rather than 4; formats 8 and 16 take 1 and 2.
    std::string bytes(reinterpret_cast<char*>(data), count * (format == 32 ? sizeof(long) : format / 8));
    XFree(data);
    // For INCR the first value only announces the size: the data comes in later PropertyNewValue
    // chunks, and a zero-length chunk ends the transfer.
    if (actualType == atom("INCR")) {
        bytes.clear();
        for (;;) {
            XEvent event;
            do {
                if (!waitForEvent(window, PropertyNotify, event))
                    return std::nullopt;
            } while (event.xproperty.atom != property || event.xproperty.state != PropertyNewValue);
            if (XGetWindowProperty(display, window, property, 0, 1 << 24, True, AnyPropertyType, &actualType,
                                   &format, &count, &after, &data) != Success)
                return std::nullopt;
            const std::size_t size = count * (format / 8);
            bytes.append(reinterpret_cast<char*>(data), size);
            XFree(data);
            if (size == 0)
                break;
        }
    }
    *type = actualType;
    return bytes;
}

// Asks the clipboard owner to convert to target into QL_PASTE on this window, using the key
// event's time rather than CurrentTime, and then reads the result. There is no value when no
// SelectionNotify arrives in time or the owner refuses with property None.
std::optional<std::string> convert(Window window, Atom target, Time time, Atom* type) {
    const Atom property = atom("QL_PASTE");
    XConvertSelection(display, atom("CLIPBOARD"), target, property, window, time);
    XEvent event;
    if (!waitForEvent(window, SelectionNotify, event) || event.xselection.property == None)
        return std::nullopt;
    return takeProperty(window, property, type);
}

// Little-endian value of size bytes starting at at, built from the last byte down, e.g. 36 00 00
// 00 gives 54; callers keep at + size within bytes.
std::uint32_t readLe(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// An uncompressed 24- or 32-bit BMP, as image writers put pictures on the clipboard.
std::optional<Picture> decodeBmp(const std::string& bytes) {
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return std::nullopt;
    // Header fields: the start of the pixel rows at offset 10, width at 18, height at 22, bits per
    // pixel at 28 and compression at 30.
    const std::uint32_t offset = readLe(bytes, 10, 4);
    const auto width = static_cast<std::int32_t>(readLe(bytes, 18, 4));
    const auto rawHeight = static_cast<std::int32_t>(readLe(bytes, 22, 4));
    const std::uint32_t bits = readLe(bytes, 28, 2);
    const std::uint32_t compression = readLe(bytes, 30, 4);
    if (width <= 0 || rawHeight == 0 || (bits != 24 && bits != 32) || (compression != 0 && compression != 3))
        return std::nullopt;
    const int height = rawHeight < 0 ? -rawHeight : rawHeight;
    // Rows are padded to a multiple of 4 bytes: a 3-pixel, 24-bit row holds 9 bytes and has a
    // stride of 12.
    const std::size_t stride = (static_cast<std::size_t>(width) * bits / 8 + 3) / 4 * 4;
    if (offset + stride * height > bytes.size())
        return std::nullopt;
    Picture picture{width, height, {}};
    picture.rgb.resize(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        const int y = rawHeight > 0 ? height - 1 - row : row; // positive heights run bottom-up
        const std::size_t start = offset + stride * row;
        for (int x = 0; x < width; ++x) {
            const std::size_t p = start + static_cast<std::size_t>(x) * bits / 8;
            const auto blue = static_cast<unsigned char>(bytes[p]);
            const auto green = static_cast<unsigned char>(bytes[p + 1]);
            const auto red = static_cast<unsigned char>(bytes[p + 2]);
            // Stored blue, green, red order becomes 0xRRGGBB, e.g. bytes 10 20 30 give 0x302010;
            // in 32-bit pixels the fourth byte is skipped.
            picture.rgb[static_cast<std::size_t>(y) * width + x] = red << 16 | green << 8 | blue;
        }
    }
    return picture;
}

// Asks for TARGETS first, then takes a BMP when one is offered and UTF-8 text otherwise. A picture
// replaces the waiting picture, but text is appended, so two text pastes join.
void paste(ChatWindow& window, Time time) {
    Atom type = None;
    const std::optional<std::string> targets = convert(window.id, atom("TARGETS"), time, &type);
    std::vector<Atom> offered;
    if (targets && type == XA_ATOM) {
        // TARGETS comes as format 32, which Xlib hands over as longs, so the atoms are read as
        // long values.
        const auto* atoms = reinterpret_cast<const long*>(targets->data());
        for (std::size_t i = 0; i < targets->size() / sizeof(long); ++i)
            offered.push_back(static_cast<Atom>(atoms[i]));
    }
    auto offers = [&](Atom target) {
        for (const Atom a : offered) {
            if (a == target)
                return true;
        }
        return false;
    };
    if (offers(atom("image/bmp"))) {
        // A BMP that decodeBmp refuses sets the waiting picture to none, dropping any earlier one.
        if (const auto bmp = convert(window.id, atom("image/bmp"), time, &type))
            window.input.picture = decodeBmp(*bmp);
        else
            std::fprintf(stderr, "%s: the clipboard's owner gave no picture\n", window.title.c_str());
    } else if (const auto text = convert(window.id, atom("UTF8_STRING"), time, &type)) {
        window.input.text += *text;
    } else {
        std::fprintf(stderr, "%s: the clipboard's owner (%lu) gave no text (%zu formats offered)\n",
                     window.title.c_str(), XGetSelectionOwner(display, atom("CLIPBOARD")), offered.size());
    }
}

// Writes the picture part of a log line: the checksum takes channels in red, green, blue order,
// and the background is the top-left pixel as six hex digits, e.g. ffffff for white. It has to
// match pictureDescription.
std::string describe(const Picture& picture) {
    ql::test::PictureChecksum checksum;
    for (const unsigned long rgb : picture.rgb)
        checksum.add(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
    char text[96];
    std::snprintf(text, sizeof text, "%dx%d checksum=%08x background=%06lx", picture.width, picture.height,
                  checksum.value(), picture.rgb.empty() ? 0ul : picture.rgb[0]);
    return text;
}

// Empty input logs nothing. The log is opened for appending and closed for each message, so every
// line is on disk before the next key is handled.
void send(ChatWindow& window) {
    if (window.input.text.empty() && !window.input.picture)
        return;
    std::ofstream log(logPath, std::ios::app);
    log << window.title << '\t' << escaped(window.input.text) << '\t'
        << (window.input.picture ? describe(*window.input.picture) : std::string()) << '\n';
    log.close();
    // The input moves into sent and is reset, so the message shows above the input box and the
    // next paste starts from empty.
    window.sent.push_back(std::move(window.input));
    window.input = {};
}

// Scales 8-bit channels to XRender's 16 bits, e.g. 0x80 * 257 = 0x8080, with alpha fully opaque.
XftColor colour(unsigned short red, unsigned short green, unsigned short blue) {
    XRenderColor render{static_cast<unsigned short>(red * 257), static_cast<unsigned short>(green * 257),
                        static_cast<unsigned short>(blue * 257), 0xFFFF};
    XftColor result;
    XftColorAllocValue(display, DefaultVisual(display, screen), DefaultColormap(display, screen), &render,
                       &result);
    return result;
}

void drawText(ChatWindow& window, XftFont* face, const XftColor& ink, int x, int y, const std::string& text) {
    XftDrawStringUtf8(window.draw, &ink, face, x, y + face->ascent,
                      reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()));
}

// Builds a client-side image in the default visual and copies it into the window at x, y;
// XDestroyImage also frees the data buffer, which is why that buffer comes from malloc.
void putPicture(Window target, const Picture& picture, int x, int y) {
    Visual* visual = DefaultVisual(display, screen);
    XImage* image =
        XCreateImage(display, visual, DefaultDepth(display, screen), ZPixmap, 0, nullptr,
                     static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height), 32, 0);
    image->data =
        static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * picture.height));
    for (int py = 0; py < picture.height; ++py) {
        for (int px = 0; px < picture.width; ++px) {
            const unsigned long rgb = picture.rgb[static_cast<std::size_t>(py) * picture.width + px];
            // TrueColor with 8 bits per channel, as Xvfb's 24-bit screens have.
            XPutPixel(image, px, py,
                      ((rgb >> 16 & 0xFF) << 16 & visual->red_mask) |
                          ((rgb >> 8 & 0xFF) << 8 & visual->green_mask) | ((rgb & 0xFF) & visual->blue_mask));
        }
    }
    XPutImage(display, target, DefaultGC(display, screen), image, 0, 0, x, y,
              static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height));
    XDestroyImage(image);
}

// Lines of a message as the window shows them.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    // A trailing newline adds no empty last line, so "a\r\nb\n" gives a and b, and empty text
    // gives no lines.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Repaints the whole window each time, in this order: the blue title bar, the sent messages, then
// the grey input area. The colours are allocated on the first call and kept.
void redraw(ChatWindow& window) {
    if (!window.draw)
        return;
    static const XftColor ink = colour(0x20, 0x20, 0x20);
    static const XftColor titleInk = colour(0xFF, 0xFF, 0xFF);
    static const XftColor grey = colour(0x80, 0x80, 0x80);
    XClearWindow(display, window.id);
    GC gc = DefaultGC(display, screen);
    XSetForeground(display, gc, 0x1E6FD9);
    XFillRectangle(display, window.id, gc, 0, 0, kWidth, 24);
    drawText(window, boldFont, titleInk, 8, 4, window.title);

    // What was sent, newest last, above the input; older messages scroll off the top.
    const int inputTop = kHeight - 46;
    // Walks sent from newest to oldest, keeping messages while they fit above the input less a
    // 30-pixel margin; because of the !shown.empty() check the newest is kept even when it is too
    // tall.
    std::vector<std::pair<const Message*, int>> shown;
    int height = 0;
    for (auto it = window.sent.rbegin(); it != window.sent.rend(); ++it) {
        const int lines = static_cast<int>(linesOf(it->text).size());
        // Picture height plus 4, one font height per line, and 18 for the header and gap; e.g. two
        // lines at a 16-pixel font and no picture take 50.
        const int h = (it->picture ? it->picture->height + 4 : 0) + lines * (font->height) + 18;
        if (height + h > inputTop - 30 && !shown.empty())
            break;
        height += h;
        shown.emplace_back(&*it, h);
    }
    int y = inputTop - height;
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        drawText(window, font, grey, 8, y, "青鸾数策 发送：");
        int line = y + font->height + 2;
        for (const std::string& text : linesOf(it->first->text)) {
            drawText(window, font, ink, 8, line, text);
            line += font->height;
        }
        if (it->first->picture)
            putPicture(window.id, *it->first->picture, 8, line + 2);
        y += it->second;
    }

    XSetForeground(display, gc, 0xF2F2F2);
    XFillRectangle(display, window.id, gc, 0, inputTop, kWidth, kHeight - inputTop);
    std::string waiting = "输入框";
    if (!window.input.text.empty())
        waiting += "：" +
                   (linesOf(window.input.text).empty() ? std::string() : linesOf(window.input.text)[0]) +
                   " …";
    if (window.input.picture)
        waiting += "：[图片]";
    drawText(window, font, grey, 8, inputTop + 12, waiting);
}

// Only live windows match, so the main loop drops events for the id of a destroyed window.
ChatWindow* find(Window id) {
    for (ChatWindow& window : windows) {
        if (window.id == id && window.alive)
            return &window;
    }
    return nullptr;
}

// Legacy windows get only a Latin-1 WM_NAME of type STRING; others get a UTF-8 _NET_WM_NAME and a
// WM_NAME that Xlib converts to the ICCCM text style.
void setTitle(Window id, const std::string& title, bool legacy) {
    if (legacy) {
        XChangeProperty(display, id, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        return;
    }
    XChangeProperty(display, id, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XTextProperty name;
    char* list[] = {const_cast<char*>(title.c_str())};
    // A positive result counts characters that could not be converted but still gives a usable
    // property, so only negative errors are skipped.
    if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &name) >= Success) {
        XSetWMName(display, id, &name);
        XFree(name.value);
    }
}

void setClass(Window id, const char* className) {
    XClassHint hint{const_cast<char*>("ql-test-chat"), const_cast<char*>(className)};
    XSetClassHint(display, id, &hint);
}

// Top-level windows fill a grid by index: with 3 columns, index 4 is in column 1 of row 1, at 470,
// 270. Children sit at 20,60 inside the first chat window. Popups get index 0 from main and are
// override-redirect, so the window manager neither places nor decorates them.
Window createWindow(const std::string& kind, const std::string& className, const std::string& title,
                    Window firstChat, int index) {
    const bool popup = kind == "popup";
    const bool child = kind == "child";
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(display, screen);
    attributes.override_redirect = popup ? True : False;
    // Keys reach the top-level windows; those of a child go on to its top-level.
    attributes.event_mask =
        ExposureMask | StructureNotifyMask | PropertyChangeMask | (child ? 0 : KeyPressMask);
    const Window parent = child ? firstChat : RootWindow(display, screen);
    const int x = child ? 20 : originX + (index % columns) * (kWidth + 10);
    const int y = child ? 60 : originY + (index / columns) * (kHeight + 10);
    const int width = child ? 120 : popup ? 100 : kWidth;
    const int height = child ? 40 : popup ? 60 : kHeight;
    const Window id = XCreateWindow(
        display, parent, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0, CopyFromParent,
        InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
    setClass(id, kind == "other" ? "OtherProgram" : className.c_str());
    setTitle(id, title, kind == "legacy");
    // The owner has to exist already, so an owned window has to come after a chat window on the
    // command line.
    if (kind == "owned")
        XSetTransientForHint(display, id, firstChat);
    XMapWindow(display, id);
    return id;
}

} // namespace

// Parses the options, creates every window, writes the ready file and then serves X events without
// end; the process only ends when it is killed.
int main(int argc, char** argv) {
    std::string readyPath;
    std::vector<std::pair<std::string, std::string>> windowArguments;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--log" && i + 1 < argc) {
            logPath = argv[++i];
        } else if (argument == "--ready" && i + 1 < argc) {
            readyPath = argv[++i];
        } else if (argument == "--at" && i + 1 < argc) {
            std::sscanf(argv[++i], "%d,%d", &originX, &originY);
        } else if (argument == "--columns" && i + 1 < argc) {
            columns = std::max(1, std::atoi(argv[++i]));
        } else if (const std::size_t colon = argument.find(':'); colon != std::string::npos) {
            windowArguments.emplace_back(argument.substr(0, colon), argument.substr(colon + 1));
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", argument.c_str());
            return 2;
        }
    }
    if (logPath.empty() || readyPath.empty()) {
        std::fprintf(stderr, "usage: %s --log FILE --ready FILE KIND:TITLE...\n", argv[0]);
        return 2;
    }
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    // A window closed by another program may still have events queued for it: its errors are ignored.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    screen = DefaultScreen(display);
    font = XftFontOpenName(display, screen, "WenQuanYi Micro Hei:pixelsize=13");
    boldFont = XftFontOpenName(display, screen, "WenQuanYi Micro Hei:pixelsize=13:weight=bold");

    Window firstChat = 0;
    int index = 0;
    for (const auto& [kindAndClass, title] : windowArguments) {
        const std::size_t slash = kindAndClass.find('/');
        const std::string kind = kindAndClass.substr(0, slash);
        // Without a slash the chat class applies, so other: and popup: windows start with
        // TXGuiFoundation, and createWindow then replaces it for other.
        const std::string className =
            slash == std::string::npos ? kChatClass : kindAndClass.substr(slash + 1);
        const bool topLevel = kind != "child" && kind != "popup";
        const Window id = createWindow(kind, className, title, firstChat, topLevel ? index++ : 0);
        ChatWindow window{id, kind, title, true, {}, {}, nullptr};
        if (topLevel)
            window.draw =
                XftDrawCreate(display, id, DefaultVisual(display, screen), DefaultColormap(display, screen));
        windows.push_back(window);
        // Since kind excludes the class, a chat/CLASS window can also become firstChat; legacy
        // windows never do.
        if (!firstChat && kind == "chat")
            firstChat = id;
    }
    // Makes the server process every create and map request before the ids are reported.
    XSync(display, False);
    {
        // Writing to a .part file and renaming it makes the ready file appear complete in one step
        // for a reader that polls for it.
        const std::string partial = readyPath + ".part";
        std::ofstream ready(partial);
        for (const ChatWindow& window : windows)
            ready << window.title << '\t' << window.id << '\n';
        ready.close();
        std::rename(partial.c_str(), readyPath.c_str());
    }

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        ChatWindow* window = find(event.xany.window);
        if (!window)
            continue;
        switch (event.type) {
        case Expose:
            // Only the last Expose of a series redraws, since redraw repaints the whole window
            // anyway.
            if (event.xexpose.count == 0)
                redraw(*window);
            break;
        case DestroyNotify:
            window->alive = false;
            break;
        case KeyPress: {
            // Index 0 gives the unshifted keysym, so Ctrl+V matches XK_v whatever the Shift state.
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            std::fprintf(stderr, "%s: key %lx state %x time %lu\n", window->title.c_str(), key,
                         event.xkey.state, event.xkey.time);
            if (key == XK_v && (event.xkey.state & ControlMask))
                paste(*window, event.xkey.time);
            else if (key == XK_Return && window->input.text.empty() && !window->input.picture)
                std::fprintf(stderr, "%s: Return with nothing to send\n", window->title.c_str());
            else if (key == XK_Return)
                send(*window);
            // The window repaints after every key, even one that changed nothing.
            redraw(*window);
            break;
        }
        default:
            break;
        }
    }
}
