/*
 * Replaces a drop-down list's items with the named pick list's values from the database.
 */
#include "picklistui.h"

#include "picklist.h"

#include <QComboBox>

namespace tushu {

void fillPickList(QComboBox *combo, Database &db, const QString &listName)
{
    const QStringList values = valueList(db, listName);
    combo->clear();
    combo->addItems(values);
}

} // namespace tushu
