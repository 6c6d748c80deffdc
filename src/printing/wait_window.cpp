/*
 * Gives TfrmDaoChu the message of the cover picture search and its own object name.
 */
#include "wait_window.h"

namespace tushu::ui {

TfrmDaochu1::TfrmDaochu1(QWidget *parent)
    : TfrmDaoChu(QStringLiteral("系统正在搜索封面图片,请稍后......"), false, parent)
{
    setObjectName(QStringLiteral("frmDaochu1"));
}

} // namespace tushu::ui
