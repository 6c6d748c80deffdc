/*
 * Sets up the shared MARC import dialog base for periodicals.
 */
#include "drmarcQkDlg.h"

TfrmDrMarcQk::TfrmDrMarcQk(AppContext &ctx, QWidget *parent)
    : TfrmDrMarcBase(ctx, tushu::MarcImportKind::Periodicals, parent)
{
    setObjectName(QStringLiteral("frmDrMarcQk"));
}
