#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tushu::printing {

// The folders of a library folder no PDF may be written into: the database, the settings,
// the backups and the logs.
const QStringList &protectedLibraryFolders();

// Throws Error saying why the file may not receive a PDF: it lies inside the excel/,
// set_ini/, backup/ or log/ folder of a library folder (one of libraryHomes, or any folder
// holding set_ini/init_ini.ini or excel/excel.cab), it is a folder, or it is an existing file
// that is not a PDF. Symbolic links and ".." are resolved before the comparison. Returns
// true when a PDF is already there (the screens ask before replacing it).
bool checkPdfTarget(const QString &path, const QStringList &libraryHomes = {});

// Writes a PDF file through a temporary file beside it: `write` draws the document into the
// file name it is given and the temporary file takes the target's place only when it returns
// with a PDF written; when it throws, the temporary file is removed and the old file stays.
// The file is readable by its owner only (labels and lists carry readers' personal data).
// Checks the target with checkPdfTarget first and removes what killed runs left in its folder.
// Throws Error when the file cannot be written.
void writePdfFile(
    const QString &path, const QStringList &libraryHomes, const std::function<void(const QString &temp)> &write);

// Removes the temporary files of PDF runs whose process no longer runs from the folder
// (only files named as writePdfFile names them). Returns how many were removed.
int removeStalePdfTemporaries(const QString &folder);

// Removes the temporary files that runs killed while writing a PDF left behind, wherever they
// wrote (each run notes its folder in the user's cache while it writes). Called when a program
// starts. Returns how many files were removed.
int removeKilledPdfRuns();

} // namespace tushu::printing
