#pragma once

#include <QByteArray>
#include <QString>

// The fonts the full-window programs (Marovex, Glassel) share.
//
// The program font is Nimbus Sans, the free stand-in for Helvetica
// (Debian's fonts-urw-base35), carried as the resource
// :fonts/NimbusSans-Regular.otf.
void initApplicationFontResources();

// The user font that the display font page uploads to the server box
// ("/media/instrument.ttf"). Every program that shows instruments downloads it
// again at times; the same bytes are added to the application's fonts only
// once, and a font with other bytes replaces the one added before it.
// Process-wide, GUI thread only.
namespace UserFont {

// Adds the font held in data unless it is the current one, and returns its
// family. Data that holds no usable font leaves the current font as it is,
// logs "Error while loading user font" and returns an empty text.
QString apply(const QByteArray &data);

// The application font id of the current user font, -1 while there is none.
int currentId();

} // namespace UserFont
