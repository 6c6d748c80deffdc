#include "periodical_marc_import_dialog.h"

namespace tushu::ui {

TfrmDrMarcQk::TfrmDrMarcQk(AppContext &ctx, QWidget *parent)
    : TfrmDrMarcBase(ctx, tushu::MarcImportKind::Periodicals, parent)
{
    setObjectName(QStringLiteral("frmDrMarcQk"));
}

} // namespace tushu::ui
