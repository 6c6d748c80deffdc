/*
 * Gives the shared reader card dialog its cancellation step. After a yes to the question naming
 * the reader's number and name, cancelReader runs, and only its success shows the message and lets
 * act() close the dialog.
 */
#include "reader_cancel_dialog.h"

#include "app_context.h"
#include "card_status.h"
#include "messages.h"
#include "screen_style.h"

namespace tushu::ui {

using namespace tushu;
using namespace tushu::readers;

TfrmReaderZx::TfrmReaderZx(AppContext &ctx, QWidget *parent)
    : ReaderCardDialog(ctx, QStringLiteral("读者注销"), QStringLiteral("注销(&E)"), false, parent)
{
}

bool TfrmReaderZx::confirmAndRun(const Reader &reader)
{
    const QString question
        = QStringLiteral("是否确定注销当前读者：卡号为%1,姓名为%2？[Y/N]").arg(reader.number, reader.name);
    if (!ui::ask(QStringLiteral("确认"), question, this))
        return false;
    if (!ui::attempt(this, [&] { cancelReader(ctx().db(), ctx().op(), reader.number); }))
        return false;
    ui::info(QStringLiteral("读者注销成功！"), this);
    return true;
}

} // namespace tushu::ui
