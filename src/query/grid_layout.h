#pragma once

#include "grid_column.h"

#include <QByteArray>
#include <QStringList>
#include <optional>

namespace tushu {
class Library;
}

namespace tushu::query {

// The operator's column layout of a list, kept as JSON in database/NAME.txt. While the
// program runs the layout lives in the working copy database/NAMEls.txt; when the
// program ends Library::promoteLayoutFiles() turns the working copy back into the
// saved file, so a run that crashes keeps the layout of the run before.
class GridLayoutFile {
public:
    GridLayoutFile(const Library &library, QString name);

    const QString &name() const { return m_name; }
    QString savedPath() const;
    QString workingPath() const;

    // When the list is shown: reads the saved file, if there is one, and renames it to
    // the working copy. nullopt when there is no saved file or it cannot be read (the
    // list then keeps its columns; an unreadable file is left where it is).
    std::optional<GridColumns> loadOnShow() const;
    // The layout of this run: the last one loaded or chosen in this process, else the
    // working copy on disk. For a list made again after its first showing.
    std::optional<GridColumns> current() const;
    // After the operator chose columns: drops the working copy and writes it anew.
    // Throws tushu::Error when the file cannot be written.
    void saveChosen(const GridColumns &columns) const;

    // The file's form. fromJson() refuses anything it does not know exactly (another
    // version, unknown keys, wrong types) with nullopt.
    static QByteArray toJson(const GridColumns &columns);
    static std::optional<GridColumns> fromJson(const QByteArray &json);

    // The columns a list shows from a layout: the layout's columns in its order, less
    // those whose field the result does not have (resultFields empty: no check) or that
    // appear twice, then the designed columns the layout lacks, hidden.
    static GridColumns merge(const GridColumns &designed, const GridColumns &layout, const QStringList &resultFields);

private:
    const Library &m_library;
    QString m_name;
};

} // namespace tushu::query
