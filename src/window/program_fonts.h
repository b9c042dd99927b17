#pragma once
// The fonts of the real program's start, made once before its first control: fontconfig's
// configuration, the designed face and the interface font. They change how fast a face is
// found, never which face: every setting of the administrator and the user holds.

#include <QFont>
#include <QString>

namespace kvizbor {

// Loads fontconfig's configuration from the same files FcInit reads, without the descriptions
// of the configurations that are available but not in use (fontconfig reads those only for
// fc-conflist). Before Qt asks fontconfig for anything; without effect after.
void load_font_configuration();

// When no installed face is called family, lets Qt find the face that fontconfig's
// configuration gives for it under that name too, as fontconfig's own second family names are
// found: the controls keep asking for family, and Qt no longer asks fontconfig for the
// fallbacks of a missing face for every style and script.
void alias_missing_face(const QString& family);

// font with the first of families that is installed, so that Qt does not look up the
// fallbacks of the others at once; with all of them when none is.
QFont first_installed(QFont font, const QStringList& families);

} // namespace kvizbor
