#pragma once
// Checks the X11 chat tests share: a picture described as the test chat client logs it, and a
// wait for the client's log that says what it holds when the wait fails.

#include "../app/pump_events.h"
#include "chat/picture.h"
#include "picture_checksum.h"
#include "x11_desktop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace ql::test {

// "WxH checksum=… background=RRGGBB", as the client logs a pasted picture.
inline std::string pictureDescription(const Picture& picture) {
    PictureChecksum checksum;
    for (const unsigned colour : picture.pixels)
        checksum.add(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
    const unsigned background = picture.pixels.empty() ? 0 : picture.pixels[0];
    char text[96];
    std::snprintf(text, sizeof text, "%dx%d checksum=%08x background=%02x%02x%02x", picture.width,
                  picture.height, checksum.value(), background & 0xFF, background >> 8 & 0xFF,
                  background >> 16 & 0xFF);
    return text;
}

// Waits (bounded) until the client's log holds `entries` lines.
inline ::testing::AssertionResult logReaches(const ChatClientProcess& client, std::size_t entries) {
    if (pumpUntil([&] { return client.log().size() >= entries; }))
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "the client's log holds " << client.log().size() << " of " << entries << " entries:";
    for (const ChatLogEntry& entry : client.log())
        failure << " [" << entry.title << ": " << entry.text << " " << entry.picture << "]";
    return failure << "; the client said: " << client.output();
}

} // namespace ql::test
