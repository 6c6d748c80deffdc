/*
 * A dialog that adds or edits one article entry of a periodical issue's table of contents. The
 * constructor builds five line edits, kept in m_inputs under their object names (which are the
 * column names), and a separate note box. startAdd and startEdit set the window caption, which
 * isAddMode reads back, and call showEntry to fill the inputs and remember the entry in m_entry.
 * save copies the inputs over m_entry and stores the result. After an edit it closes; after an add
 * it asks whether to go on with another entry of the same issue. m_saved tells the caller whether
 * anything was stored since the dialog was last started.
 */
#include "contents_entry_dialog.h"

#include "app_context.h"
#include "messages.h"
#include "screen_style.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::periodicals;

namespace {

const QString kAddCaption = QStringLiteral("添加期刊目录");
const QString kEditCaption = QStringLiteral("修改期刊目录");

// Enter in the last input saves.
class SaveOnEnter : public QObject {
public:
    SaveOnEnter(QObject *parent, std::function<void()> save) : QObject(parent), m_save(std::move(save)) { }

protected:
    // Only Return and Enter key presses are consumed. Returning true stops the event here, so the
    // input never receives that Enter itself.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        m_save();
        return true;
    }

private:
    std::function<void()> m_save;
};

} // namespace

TfrmAddQikanMulu::TfrmAddQikanMulu(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemAdministration}, parent), m_ctx(ctx)
{
    setWindowTitle(kAddCaption);
    auto *group = new QGroupBox(QStringLiteral("目录信息"), this);
    auto *form = new QFormLayout(group);
    QList<QWidget *> order;
    // The column name is used three times: as the object name, as the label (followed by a
    // full-width colon), and as the key into m_inputs. input() and showEntry rely on these three
    // matching.
    for (const char *column : {"期刊名称", "期刊刊次", "标题", "关键词", "作者"}) {
        auto *e = new QLineEdit(group);
        e->setObjectName(QString::fromUtf8(column));
        e->setMinimumWidth(320);
        form->addRow(e->objectName() + QStringLiteral("："), e);
        m_inputs.insert(e->objectName(), e);
        order << e;
    }
    m_note = new QPlainTextEdit(group);
    m_note->setObjectName(QStringLiteral("备注"));
    // With tab-changes-focus on, Tab moves out of the note box instead of typing a tab character.
    m_note->setTabChangesFocus(true);
    m_note->setFixedHeight(70);
    form->addRow(QStringLiteral("备注："), m_note);
    for (const char *required : {"期刊名称", "期刊刊次", "标题"})
        ui::markRequired(m_inputs.value(QString::fromUtf8(required)));
    ui::applyInputStyle(this);
    ui::chainEnter(this, order);
    // Installed last, so it sees Enter in 作者 before the chain does.
    m_inputs.value(QStringLiteral("作者"))->installEventFilter(new SaveOnEnter(this, [this] { save(); }));

    // Both buttons show only an icon; the tooltip is their only text.
    auto *saveButton = ui::makeButton(QString(), this);
    saveButton->setObjectName(QStringLiteral("save"));
    saveButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    saveButton->setToolTip(QStringLiteral("保存"));
    auto *cancelButton = ui::makeButton(QString(), this);
    cancelButton->setObjectName(QStringLiteral("cancel"));
    cancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    cancelButton->setToolTip(QStringLiteral("取消"));
    for (QPushButton *b : {saveButton, cancelButton})
        b->setIconSize(QSize(32, 32));
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

bool TfrmAddQikanMulu::isAddMode() const
{
    // The mode is read from the caption, so it holds only while the captions set by startAdd and
    // startEdit stay unchanged.
    return windowTitle() == kAddCaption;
}

void TfrmAddQikanMulu::showEntry(const ContentsEntry &entry)
{
    // The whole entry is kept, so save can carry its fields that have no input, such as its id,
    // back unchanged.
    m_entry = entry;
    m_inputs.value(QStringLiteral("期刊名称"))->setText(entry.periodical);
    m_inputs.value(QStringLiteral("期刊刊次"))->setText(entry.issue);
    m_inputs.value(QStringLiteral("标题"))->setText(entry.title);
    m_inputs.value(QStringLiteral("关键词"))->setText(entry.keywords);
    m_inputs.value(QStringLiteral("作者"))->setText(entry.author);
    m_note->setPlainText(entry.note);
    ui::focusInput(this, QStringLiteral("期刊名称"));
}

void TfrmAddQikanMulu::startAdd(const QString &periodical, const QString &issue)
{
    setWindowTitle(kAddCaption);
    m_saved = false;
    // A fresh entry: only periodical and issue are filled in, and the other inputs are cleared.
    ContentsEntry e;
    e.periodical = periodical;
    e.issue = issue;
    showEntry(e);
}

bool TfrmAddQikanMulu::startEdit(qint64 id)
{
    // m_saved is reset before the load. If the load fails, attempt shows the message and the
    // caption stays as it was.
    m_saved = false;
    return ui::attempt(this, [&] {
        const ContentsEntry e = loadContentsEntry(m_ctx.db(), id);
        // The caption changes only after the entry has loaded.
        setWindowTitle(kEditCaption);
        showEntry(e);
    });
}

bool TfrmAddQikanMulu::save()
{
    // Starting from m_entry keeps the id of an entry being edited. The id returned by
    // saveContentsEntry is written into the copy.
    ContentsEntry e = m_entry;
    e.periodical = m_inputs.value(QStringLiteral("期刊名称"))->text();
    e.issue = m_inputs.value(QStringLiteral("期刊刊次"))->text();
    e.title = m_inputs.value(QStringLiteral("标题"))->text();
    e.keywords = m_inputs.value(QStringLiteral("关键词"))->text();
    e.author = m_inputs.value(QStringLiteral("作者"))->text();
    e.note = m_note->toPlainText();
    // A failed store leaves the dialog open with the inputs as typed, and m_saved unchanged.
    if (!ui::attempt(this, [&] { e.id = saveContentsEntry(m_ctx.db(), m_ctx.op(), e); }))
        return false;
    m_saved = true;
    if (!isAddMode()) {
        ui::info(QStringLiteral("期刊目录修改成功！"), this);
        accept();
        return true;
    }
    if (!ui::ask(QStringLiteral("提示"), QStringLiteral("期刊目录添加成功！是否继续添加？"), this)) {
        accept();
        return true;
    }
    // The next article of the same issue only needs its title and the rest.
    startAdd(e.periodical, e.issue);
    // startAdd cleared the flag, so it is set again; otherwise the caller would not reload its
    // list for entries already stored.
    m_saved = true;
    return true;
}

} // namespace tushu::ui
