#pragma once

#include <QString>

// Asks for a file name of the server's media folder or a full address in a
// modal dialog without a parent. Returns the text (trimmed) when "Apply" was
// pressed on an entry the picture and video elements can use, an empty text
// when the dialog was closed otherwise. An entry they cannot use keeps the
// dialog open with a message.
QString askMediaLocation(const QString &initial);

// What the picture and video elements can use: an encoder channel name, a
// file name of the media folder (not "." or ".."), an http, https or rtsp
// address with a host. Another scheme ("file:", "javascript:") or blank text
// is refused.
bool isUsableMediaEntry(const QString &text);
