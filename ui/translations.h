#pragma once
// Qt's own texts (the fields' context menu, the scroll bars' menu, the buttons of the boxes) in
// Italian, as every other text of the window, whatever the user's language.

#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

namespace vadevuz {

// Installs Qt's Italian translation "qtbase_it" from `folder` (by default Qt's own
// translations folder, which Debian's qt6-translations-l10n fills) into the running
// application and returns it; the application owns it, and deleting it uninstalls it.
// Returns null, and installs nothing, where the file is missing or unreadable: Qt's texts then
// stay in English. Call once, after the application object is made.
QTranslator* InstallItalianQtTranslation(
    const QString& folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath));

}  // namespace vadevuz
