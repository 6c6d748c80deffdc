/*
 * Reads the named value list, then clears the box and adds its values in that order.
 */
#include "pick_list_boxes.h"

#include "pick_lists.h"

#include <QComboBox>

namespace tushu {

void fillPickList(QComboBox *combo, Database &db, const QString &listName)
{
    const QStringList values = valueList(db, listName);
    combo->clear();
    combo->addItems(values);
}

} // namespace tushu
