/*
 * Builds the shared MARC import screen for books, named frmDrMarc.
 */
#include "marc_import_dialog.h"

namespace tushu::ui {

TfrmDrMarc::TfrmDrMarc(AppContext &ctx, QWidget *parent) : TfrmDrMarcBase(ctx, tushu::MarcImportKind::Books, parent)
{
    setObjectName(QStringLiteral("frmDrMarc"));
}

} // namespace tushu::ui
