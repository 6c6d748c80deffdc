/*
 * Writes off one book or periodical from the catalogue. The operator types a number and presses
 * Enter, or picks one with 查找(&E). lookup then calls findForWriteOff and fills the read-only boxes
 * with the chosen row. 确定 asks for confirmation and passes that row's ID, with the date, reason
 * and note, to writeOffItem. m_found holds the looked-up row, and every look-up and every user
 * edit of the number clears it first, so a row is only written off under the number it was found
 * by. Each non-spontaneous show resets the inputs and sets the date to today.
 */
#include "write_off_dialog.h"

#include "app_context.h"
#include "circulation_desk.h"
#include "book_search_picker.h"
#include "clock.h"
#include "messages.h"
#include "periodical_picker.h"
#include "screen_style.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::circulation;

namespace {

// The fields shown after a look-up: caption and column.
QList<std::pair<QString, QString>> shownFields(const HoldingKind &kind)
{
    // The order here must match the values array in valueOf position by position. Both lists have
    // nine entries, and the ninth box shows c.pages, which findForWriteOff fills from 书籍页码 for
    // books and from 期刊刊次 for periodicals.
    if (kind.isBook())
        return {{"书籍名称:", "书籍名称"}, {"标准ISBN:", "标准ISBN"}, {"作者信息：", "作者信息"},
            {"书籍价格：", "书籍价格"}, {"出版社名：", "出版社名"}, {"分 类 号：", "中图分类"},
            {"分类名称：", "分类名称"}, {"存放位置：", "存放位置"}, {"书籍页码：", "书籍页码"}};
    return {{"期刊名称:", "期刊名称"}, {"标准ISSN:", "标准ISSN"}, {"主编信息：", "主编信息"},
        {"期刊价格：", "期刊价格"}, {"出版社名：", "出版社名"}, {"分 类 号：", "中图分类"}, {"分类名称：", "分类名称"},
        {"存放位置：", "存放位置"}, {"期刊刊次：", "期刊刊次"}};
}

// index is a position in m_fields. showCandidate passes 0 to 8, one for each of the nine values
// listed below.
QString valueOf(const WriteOffCandidate &c, int index)
{
    const QString values[] = {c.title, c.standardNumber, c.author, c.price.toString(), c.publisher, c.classCode,
        c.className, c.location, c.pages};
    return values[index];
}

} // namespace

WriteOffDialog::WriteOffDialog(AppContext &ctx, const HoldingKind &kind, QWidget *parent)
    : ScreenDialog(ctx, {Right::BasicOperations}, parent), m_ctx(ctx), m_kind(kind)
{
    setWindowTitle(kind.noun + QStringLiteral("注销"));
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("number"));
    ui::markRequired(m_number);
    QPushButton *find = ui::makeButton(QStringLiteral("查找(&E)"), this);
    find->setObjectName(QStringLiteral("find"));
    // No button in the dialog is auto-default, so Enter in the number box runs lookup through
    // returnPressed rather than pressing a button.
    find->setAutoDefault(false);
    connect(find, &QPushButton::clicked, this, [this] { pick(); });
    connect(m_number, &QLineEdit::returnPressed, this, [this] { lookup(); });
    // textEdited fires only on user edits, not on setText. Typing therefore drops the found row
    // and its details, while showCandidate's own setText keeps m_found.
    connect(m_number, &QLineEdit::textEdited, this, [this] { clearShown(); });

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(kind.isBook() ? QStringLiteral("书籍编号:") : QStringLiteral("期刊编号："), this), 0, 0);
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(m_number, 1);
    numberRow->addWidget(find);
    grid->addLayout(numberRow, 0, 1);
    // Fields fill two to a row, starting beside the number. at 1 goes to row 0, columns 2–3; at 2
    // goes to row 1, columns 0–1. After nine fields at is 10, so the date and reason go on row 6
    // and the note on row 7.
    int at = 1;
    for (const auto &[caption, column] : shownFields(kind)) {
        auto *box = new QLineEdit(this);
        box->setObjectName(column);
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        m_fields.append({column, box});
        grid->addWidget(new QLabel(caption, this), at / 2, (at % 2) * 2);
        grid->addWidget(box, at / 2, (at % 2) * 2 + 1);
        ++at;
    }
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("date"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_reason = new QLineEdit(this);
    m_reason->setObjectName(QStringLiteral("reason"));
    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setMaximumHeight(70);
    const int row = at / 2 + 1;
    grid->addWidget(new QLabel(QStringLiteral("注销日期："), this), row, 0);
    grid->addWidget(m_date, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("注销原因："), this), row, 2);
    grid->addWidget(m_reason, row, 3);
    grid->addWidget(new QLabel(QStringLiteral("备    注："), this), row + 1, 0);
    // The note spans columns 1 to 3 of its row.
    grid->addWidget(m_note, row + 1, 1, 1, 3);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *ok = ui::makeButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("ok"));
    QPushButton *close = ui::makeButton(QStringLiteral("关闭ESC"), this);
    close->setObjectName(QStringLiteral("close"));
    for (QPushButton *b : {ok, close})
        b->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { writeOff(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    ui::applyInputStyle(this);
}

// Linear search by column name. Columns that shownFields does not list give nullptr.
QLineEdit *WriteOffDialog::field(const QString &column) const
{
    for (const auto &[name, box] : m_fields) {
        if (name == column)
            return box;
    }
    return nullptr;
}

void WriteOffDialog::showEvent(QShowEvent *event)
{
    ScreenDialog::showEvent(event);
    // Only a show triggered by the program, such as exec, resets the inputs. A window-system
    // re-show, for example after restoring from minimized, keeps what was typed.
    if (!event->spontaneous())
        clearInputs();
}

void WriteOffDialog::clearShown()
{
    // Clears only the found row and the detail boxes. The number, date, reason and note stay.
    m_found.reset();
    for (const auto &[name, box] : std::as_const(m_fields))
        box->clear();
}

void WriteOffDialog::clearInputs()
{
    clearShown();
    m_number->clear();
    m_reason->clear();
    m_note->clear();
    m_date->setDate(Clock::today());
    m_number->setFocus(Qt::OtherFocusReason);
}

void WriteOffDialog::showCandidate(const WriteOffCandidate &c)
{
    // The number box takes the row's stored number, which may differ in spacing from what was
    // typed, and this does not clear m_found.
    m_found = c;
    m_number->setText(c.number);
    for (int i = 0; i < m_fields.size(); ++i)
        m_fields[i].second->setText(valueOf(c, i));
}

bool WriteOffDialog::lookup()
{
    // Cleared first, so every failing path below leaves nothing that writeOff would accept.
    clearShown();
    QList<WriteOffCandidate> found;
    // If the query step fails inside attempt, lookup returns false with the boxes already empty.
    if (!ui::attempt(this,
            [&] { found = findForWriteOff(m_ctx.db(), m_kind, m_number->text(), m_ctx.settings().isOneToOne()); }))
        return false;
    // No match: after the warning the number is cleared as well, and focus returns to it.
    if (found.isEmpty()) {
        ui::warn(m_kind.notFoundNumber, this);
        clearInputs();
        return false;
    }
    // findForWriteOff orders by ID, so with several periodicals of one number the lowest ID is
    // taken without asking.
    std::optional<WriteOffCandidate> chosen = found.first();
    // Several books of one number: the catalogue's picker over them.
    if (found.size() > 1 && m_kind.isBook()) {
        QList<qint64> ids;
        for (const WriteOffCandidate &c : found)
            ids << c.id;
        // The picker shows only the matching IDs. If it returns no ID, or one not in the list,
        // chosen stays empty and nothing is shown.
        const std::optional<qint64> id = pickBookAmong(m_ctx, ids, m_number, this);
        chosen.reset();
        for (const WriteOffCandidate &c : found) {
            if (id && c.id == *id)
                chosen = c;
        }
        if (!chosen)
            return false;
    }
    showCandidate(*chosen);
    // out comes from the loan state computed in findForWriteOff. Declining clears every input,
    // including the number.
    if (chosen->out) {
        const QString question = m_kind.isBook() ? QStringLiteral("此书已经被借出！是否继续注销？")
                                                 : QStringLiteral("此期刊已经被借出！是否继续注销？");
        if (!ui::ask(QStringLiteral("提示"), question, this, true, ui::MessageKind::WarningQuestion)) {
            clearInputs();
            return false;
        }
    }
    return true;
}

void WriteOffDialog::pick()
{
    // Each picker gives the chosen number, or nothing when cancelled, in which case the box is
    // left unchanged.
    const std::optional<QString> number
        = m_kind.isBook() ? TfrmSelBookLd::pick(m_ctx, m_number) : TfrmSelQikanLd::pick(m_ctx, m_number);
    if (!number)
        return;
    m_number->setText(*number);
    // lookup shows its own warnings and questions, so its result is not needed here.
    lookup();
}

bool WriteOffDialog::writeOff()
{
    // Both checks are needed: the number box can hold text while m_found is empty, for example
    // after a declined or failed look-up.
    if (m_number->text().trimmed().isEmpty() || !m_found) {
        ui::warn(
            m_kind.isBook() ? QStringLiteral("请查找要注销的书籍！") : QStringLiteral("请查找要注销的期刊！"), this);
        m_number->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const QString question
        = m_kind.isBook() ? QStringLiteral("是否确定注销当前书籍？") : QStringLiteral("是否确定注销当前期刊？");
    if (!ui::ask(QStringLiteral("提示"), question, this, true, ui::MessageKind::WarningQuestion))
        return false;
    // oneToOne is read from the settings at this moment and decides how writeOffItem restores lent
    // copies.
    const WriteOffRequest request {
        m_found->id, m_date->date(), m_reason->text(), m_note->toPlainText(), m_ctx.settings().isOneToOne()};
    if (!ui::attempt(this, [&] { writeOffItem(m_ctx.db(), m_ctx.op(), m_kind, request); }))
        return false;
    ui::info(m_kind.noun + QStringLiteral("注销成功！"), this);
    // After success the date, reason and note are kept for the next item, and the number is
    // selected so the next one can be typed over it.
    clearShown();
    m_number->selectAll();
    m_number->setFocus(Qt::OtherFocusReason);
    return true;
}

TfrmbookZx::TfrmbookZx(AppContext &ctx, QWidget *parent) : WriteOffDialog(ctx, bookKind(), parent)
{
}

TfrmQikanZx::TfrmQikanZx(AppContext &ctx, QWidget *parent) : WriteOffDialog(ctx, periodicalKind(), parent)
{
}

} // namespace tushu::ui
