#include "marc_import_dialog.h"

TfrmDrMarc::TfrmDrMarc(AppContext &ctx, QWidget *parent)
    : TfrmDrMarcBase(ctx, tushu::MarcImportKind::Books, parent)
{
    setObjectName(QStringLiteral("frmDrMarc"));
}
