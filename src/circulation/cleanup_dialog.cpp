/*
 * Builds the 旧数据清理 dialog: two date boxes for the range and one check box each for book and
 * periodical return records. Each show by the program resets the range to today and clears both
 * ticks. clear() offers a backup first, and a failed backup stops everything. It then counts and
 * confirms each ticked kind in turn. Only the kinds still confirmed go to one clearReturns call,
 * after which the dialog reports completion and accepts.
 */
#include "cleanup_dialog.h"

#include "app_context.h"
#include "backup.h"
#include "clock.h"
#include "messages.h"
#include "return_cleanup.h"
#include "screen_style.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::circulation;

// Opening the screen needs Right::SystemAdministration.
TfrmClear::TfrmClear(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemAdministration}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("旧数据清理"));
    m_from = makeDateEdit(QStringLiteral("from"), this);
    m_to = makeDateEdit(QStringLiteral("to"), this);
    m_books = new QCheckBox(QStringLiteral("书籍归还记录"), this);
    m_books->setObjectName(QStringLiteral("books"));
    m_periodicals = new QCheckBox(QStringLiteral("期刊归还记录"), this);
    m_periodicals->setObjectName(QStringLiteral("periodicals"));

    auto *group = new QGroupBox(QStringLiteral("选择清理表"), this);
    auto *grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("要清理的时间段："), group), 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("从"), group), 1, 0);
    grid->addWidget(m_from, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("到"), group), 1, 2);
    grid->addWidget(m_to, 1, 3);
    grid->addWidget(m_books, 2, 0, 1, 2);
    grid->addWidget(m_periodicals, 2, 2, 1, 2);
    auto *hint = new QLabel(QStringLiteral("清理记录会提高软件运行效率"), group);
    hint->setStyleSheet(QStringLiteral("color: #b00000;"));
    grid->addWidget(hint, 3, 0, 1, 4);

    QPushButton *start = ui::makeButton(QStringLiteral("开始清理(&E)"), this);
    start->setObjectName(QStringLiteral("start"));
    QPushButton *cancel = ui::makeButton(QStringLiteral("取消关闭(&C)"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(start, &QPushButton::clicked, this, [this] { clear(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(start);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

void TfrmClear::showEvent(QShowEvent *event)
{
    ScreenDialog::showEvent(event);
    // A show that comes from the window system, such as a restore after minimizing, keeps what the
    // operator set; only a show by the program resets the boxes.
    if (event->spontaneous())
        return;
    m_from->setDate(Clock::today());
    m_to->setDate(Clock::today());
    m_books->setChecked(false);
    m_periodicals->setChecked(false);
}

void TfrmClear::clear()
{
    const QDate from = m_from->date();
    const QDate to = m_to->date();
    bool books = m_books->isChecked();
    bool periodicals = m_periodicals->isChecked();
    // With nothing ticked the dialog goes straight to 操作完成 and closes.
    if (books || periodicals) {
        // What cannot be undone is preceded by a backup, when the operator wants one.
        if (ui::ask(QStringLiteral("提示"), QStringLiteral("清理之前是否先备份数据库？"), this)) {
            Database &db = m_ctx.db();
            // Declining the backup goes on with the cleanup; a backup that fails returns and
            // deletes nothing.
            if (!ui::attempt(this, [&] {
                    // The backup file goes into the library's backup folder under the name
                    // defaultBackupName gives for this database.
                    backupDatabase(db, m_ctx.dm().library().path(QStringLiteral("backup/") + defaultBackupName(db)));
                }))
                return;
        }
        // Counts the return records of one kind in the range and asks with that count. A failed
        // count or a No answer gives false, which drops that kind.
        const auto confirm = [&](const HoldingKind &kind, const QString &question) {
            int rows = 0;
            if (!ui::attempt(this, [&] { rows = countReturns(m_ctx.db(), kind, from, to); }))
                return false;
            return ui::ask(
                QStringLiteral("提示"), QStringLiteral("共有%1条记录将被删除。\n").arg(rows) + question, this);
        };
        // The && keeps an unticked kind from being counted or asked. For example, with both ticked
        // and 否 answered for books, only periodical returns are cleared.
        books = books && confirm(bookKind(), QStringLiteral("是否确定清理书籍归还记录？"));
        periodicals = periodicals && confirm(periodicalKind(), QStringLiteral("是否确定清理期刊归还记录？"));
        // When every ticked kind was declined, nothing is deleted, yet the completion message
        // below is still shown.
        if ((books || periodicals)
            && !ui::attempt(this, [&] { clearReturns(m_ctx.db(), m_ctx.op(), books, periodicals, from, to); }))
            return;
    }
    ui::info(QStringLiteral("操作完成！"), this);
    accept();
}

} // namespace tushu::ui
