#include "window/program_fonts.h"

#include <QFontDatabase>
#include <qpa/qplatformfontdatabase.h>

#include <fontconfig/fontconfig.h>

namespace kvizbor {
namespace {

// Whether a face of Qt's font list is called family. Unlike QFontDatabase::hasFamily, which
// first puts the name through fontconfig's substitutions, it costs no pass over the rules.
bool installed(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

bool has_cache_folder(FcConfig* config)
{
    FcStrList* folders = FcConfigGetCacheDirs(config);
    const bool found = folders && FcStrListNext(folders);
    FcStrListDone(folders);
    return found;
}

// The family fontconfig's configuration gives for a request of family, aliases of the
// administrator and the user included; empty when none.
QString face_for(const QString& family)
{
    const QByteArray name = family.toUtf8();
    FcPattern* request = FcPatternCreate();
    FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    FcDefaultSubstitute(request);
    FcResult result = FcResultNoMatch;
    FcPattern* face = FcFontMatch(nullptr, request, &result);
    FcPatternDestroy(request);
    QString given;
    FcChar8* value = nullptr;
    if (face && FcPatternGetString(face, FC_FAMILY, 0, &value) == FcResultMatch)
        given = QString::fromUtf8(reinterpret_cast<const char*>(value));
    if (face)
        FcPatternDestroy(face);
    return given;
}

} // namespace

void load_font_configuration()
{
    FcConfig* config = FcConfigCreate();
    if (!config)
        return;
    // Without a cache folder FcInit adds its own; left to it, as is a configuration that fails.
    if (FcConfigParseAndLoad(config, nullptr, FcTrue) && has_cache_folder(config) &&
        FcConfigBuildFonts(config) && FcConfigSetCurrent(config))
        return; // the current configuration for the rest of the process
    FcConfigDestroy(config);
}

void alias_missing_face(const QString& family)
{
    if (installed(family))
        return; // installed, or named so when the fonts were scanned
    const QString given = face_for(family);
    if (!given.isEmpty() && given.compare(family, Qt::CaseInsensitive) != 0)
        QPlatformFontDatabase::registerAliasToFontFamily(given, family);
}

QFont first_installed(QFont font, const QStringList& families)
{
    for (const QString& family : families)
        if (installed(family)) {
            font.setFamilies({family});
            return font;
        }
    font.setFamilies(families);
    return font;
}

} // namespace kvizbor
