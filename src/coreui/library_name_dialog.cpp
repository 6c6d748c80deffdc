/*
 * Sets up OneValueDialog for the library name: a 260-wide box named name, read by libraryName and
 * stored by saveLibraryName with the current operator.
 */
#include "library_name_dialog.h"

#include "app_context.h"
#include "settings.h"

namespace tushu::ui {

TfrmName::TfrmName(AppContext &ctx, QWidget *parent)
    : OneValueDialog(ctx,
        {QStringLiteral("图书馆名称设置"), QStringLiteral("设置图书馆名称"), QStringLiteral("图书馆名称："),
            QStringLiteral("name"), 260, [](AppContext &c) { return tushu::libraryName(c.db()); },
            [](AppContext &c, const QString &v) { tushu::saveLibraryName(c.db(), c.op(), v); }},
        parent)
{
}

} // namespace tushu::ui
