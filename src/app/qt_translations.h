#pragma once

class QApplication;
class QCoreApplication;

namespace tushu::app {

// Puts Qt's own texts (the standard buttons OK, Yes and No, the file dialog, the calendar,
// the context menus of the inputs) into Chinese: Qt's Simplified Chinese catalogues from
// the system's translation folder (Debian's qt6-translations-l10n), the few texts those
// catalogues lack (the file dialog's "Folder"), and the Chinese locale for dates and
// numbers of the standard widgets, whatever the locale the program was started in. False when no catalogue was found;
// the program then runs with Qt's English texts.
bool installQtTranslations(QCoreApplication &app);

// The locale Qt reports as the system's (the file dialog writes its dates in it) is read
// from the environment once, on first use: this reads it as Chinese. Call before the
// application object is made (which sets the C library's locale from the environment,
// left as the program was started with, as are the child processes').
void readSystemLocaleAsChinese();

// Makes the Simplified Chinese face the application font, so that every window draws
// Chinese in its Chinese forms whatever the locale.
void useChineseFont(QApplication &app);

} // namespace tushu::app
