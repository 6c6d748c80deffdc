#include "card_return_dialog.h"

#include "app_context.h"
#include "card_status.h"
#include "messages.h"
#include "screen_style.h"

namespace tushu::ui {

using namespace tushu;
using namespace tushu::readers;

TfrmReaderTk::TfrmReaderTk(AppContext &ctx, QWidget *parent)
    : ReaderCardDialog(ctx, QStringLiteral("读者退卡"), QStringLiteral("退卡(&E)"), true, parent)
{
}

bool TfrmReaderTk::confirmAndRun(const Reader &reader)
{
    // Open loans are refused before the question: the card cannot be returned anyway.
    if (!ui::attempt(this, [&] { refuseOpenLoans(openLoans(ctx().db(), reader.number)); }))
        return false;
    const QString question
        = QStringLiteral("是否确定当前读者退卡：卡号为%1,姓名为%2,退卡后将删除此读者资料，是否确定？[Y/N]")
              .arg(reader.number, reader.name);
    if (!ui::ask(QStringLiteral("确认"), question, this))
        return false;
    Money refund;
    if (!ui::attempt(this, [&] { refund = returnCard(ctx().db(), ctx().op(), reader.number); }))
        return false;
    ui::info(QStringLiteral("读者退卡成功！"), this);
    // A deposit booked at another desk since the lookup changes what is handed back.
    if (refund != reader.deposit)
        ui::warn(QStringLiteral("该读者的押金已变为%1元，请按此金额退还！").arg(refund.toString()), this);
    return true;
}

} // namespace tushu::ui
