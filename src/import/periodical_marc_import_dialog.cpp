#include "periodical_marc_import_dialog.h"

TfrmDrMarcQk::TfrmDrMarcQk(AppContext &ctx, QWidget *parent)
    : TfrmDrMarcBase(ctx, tushu::MarcImportKind::Periodicals, parent)
{
    setObjectName(QStringLiteral("frmDrMarcQk"));
}
