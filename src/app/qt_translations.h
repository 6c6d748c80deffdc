#pragma once

class QCoreApplication;

namespace tushu::app {

// Puts Qt's own texts (the standard buttons OK, Yes and No, the file dialog, the calendar,
// the context menus of the inputs) into Chinese: Qt's Simplified Chinese catalogues from
// the system's translation folder (Debian's qt6-translations-l10n), and the Chinese
// locale for dates and numbers of the standard widgets. False when no catalogue was
// found; the program then runs with Qt's English texts.
bool installQtTranslations(QCoreApplication &app);

} // namespace tushu::app
