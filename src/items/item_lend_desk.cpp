#include "item_lend_desk.h"

#include "app_context.h"
#include "clock.h"
#include "dates.h"
#include "desk_reader_panel.h"
#include "messages.h"
#include "reader_names.h"
#include "screen_style.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::items;

namespace {

// The name list reads every reader's name when the operator first opens it.
class LazyNames : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> beforeUse;
    void showPopup() override
    {
        if (beforeUse)
            beforeUse();
        QComboBox::showPopup();
    }
};

} // namespace

TfrmYinXiangLend::TfrmYinXiangLend(AppContext &ctx, QWidget *parent)
    : CirculationDesk(ctx, QStringLiteral("音像、资料、物品借阅"), parent)
{
    auto *names = new LazyNames(this);
    names->beforeUse = [this] { fillNames(); };
    m_name = names;
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setEditable(true);
    m_name->setInsertPolicy(QComboBox::NoInsert);
    m_name->setMinimumContentsLength(10);
    m_name->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(m_name, &QComboBox::activated, this, [this](int index) { lookupByName(m_name->itemText(index)); });
    m_photo = new QLabel(this);
    m_photo->setObjectName(QStringLiteral("photo"));
    m_photo->setFixedSize(96, 120);
    m_photo->setFrameShape(QFrame::StyledPanel);
    m_photo->setToolTip(QStringLiteral("读者照片"));

    using Field = DeskReaderPanel::Field;
    DeskReaderPanel *panel = makeReaderPanel(3);
    panel->setTitle(QStringLiteral("读者信息"));
    panel->addBox(QStringLiteral("读者姓名"), m_name);
    for (Field field : {Field::Sex, Field::Type, Field::Limit, Field::Days, Field::Open})
        panel->addField(field);
    panel->addAside(m_photo);

    m_item = new QLineEdit(this);
    m_item->setObjectName(QStringLiteral("item"));
    m_item->setMinimumWidth(160);
    connect(m_item, &QLineEdit::returnPressed, this, [this] { addItem(); });
    auto *itemPanel = new QGroupBox(QStringLiteral("音像资料物品信息"), this);
    auto *ip = new QHBoxLayout(itemPanel);
    ip->addWidget(deskCaption(QStringLiteral("编号【F3】"), this));
    ip->addWidget(m_item, 1);
    ip->addWidget(makeDeskButton(QStringLiteral("添加"), QStringLiteral("addItem"), [this] { addItem(); }));
    ip->addStretch(1);

    m_list = makeBookList(QStringLiteral("pending"),
        {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("类型"), QStringLiteral("价格"),
            QStringLiteral("出版社"), QStringLiteral("应还日期"), QStringLiteral("ID")},
        {120, 240, 110, 70, 160, 90, 1});
    m_list->setColumnHidden(IdColumn, true);
    m_list->setMinimumSize(820, 240);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    addCommandButton(buttons, QStringLiteral("借阅【F5】"), QStringLiteral("lend"), [this] { lend(); });
    addCommandButton(buttons, QStringLiteral("删除【F6】"), QStringLiteral("remove"), [this] { removeSelected(); });
    addCommandButton(buttons, QStringLiteral("清空【F7】"), QStringLiteral("clear"), [this] { clearScreen(); });
    addCommandButton(buttons, QStringLiteral("关闭ESC"), QStringLiteral("close"), [this] { close(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(itemPanel);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    layout->addWidget(makeFooter());
    layout->setSizeConstraint(QLayout::SetFixedSize);

    bindKey(QKeySequence(Qt::Key_F3), [this] { focusBox(m_item); });
    bindKey(QKeySequence(Qt::Key_F5), [this] { lend(); });
    bindKey(QKeySequence(Qt::Key_F6), [this] { removeSelected(); });
    bindKey(QKeySequence(Qt::Key_F7), [this] { clearScreen(); });
    ui::markRequired(m_item);
    ui::applyInputStyle(this);
}

void TfrmYinXiangLend::showEvent(QShowEvent *event)
{
    CirculationDesk::showEvent(event);
    if (event->spontaneous())
        return;
    m_namesLoaded = false;
    clearScreen();
}

void TfrmYinXiangLend::fillNames()
{
    if (m_namesLoaded)
        return;
    m_namesLoaded = true;
    const QString typed = m_name->currentText();
    QStringList names;
    try {
        names = circulation::readerNames(m_ctx.db());
    } catch (const Error &) {
        // Without the list the reader is still found by number.
    }
    m_name->clear();
    m_name->addItems(names);
    m_name->setCurrentIndex(-1);
    m_name->setEditText(typed);
}

void TfrmYinXiangLend::clearReaderPanel()
{
    forgetReader();
    m_pending.clear();
    m_list->clear();
    m_name->setEditText(QString());
    m_photo->clear();
}

void TfrmYinXiangLend::readerEdited()
{
    if (m_reader || !m_pending.isEmpty() || m_readerPanel->showsReader())
        clearReaderPanel();
}

void TfrmYinXiangLend::clearScreen()
{
    clearReaderPanel();
    m_readerBox->clear();
    m_item->clear();
    refreshFooter();
    m_readerBox->setFocus(Qt::OtherFocusReason);
}

bool TfrmYinXiangLend::lookupReader()
{
    DeskReader found;
    if (!attempt(
            [&] { found = lookupItemReader(m_ctx.db(), m_readerBox->text(), ReaderCheck::Lend, Clock::today()); })) {
        clearReaderPanel();
        return false;
    }
    if (!m_reader || m_reader->number != found.number)
        clearReaderPanel();
    showFoundReader(found);
    m_name->setEditText(found.name);
    QPixmap picture;
    if (!found.photo.isEmpty() && picture.loadFromData(found.photo))
        m_photo->setPixmap(
            picture.scaled(m_photo->contentsRect().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    else
        m_photo->clear();
    focusBox(m_item);
    return true;
}

void TfrmYinXiangLend::lookupByName(const QString &name)
{
    if (m_inNameLookup || name.trimmed().isEmpty())
        return;
    m_inNameLookup = true;
    std::optional<QString> number;
    attempt([&] { number = circulation::readerNumberByName(m_ctx.db(), name.trimmed()); });
    if (number) {
        m_readerBox->setText(*number);
        lookupReader();
    }
    m_inNameLookup = false;
}

bool TfrmYinXiangLend::addItem()
{
    if (!requireReader())
        return false;
    try {
        circulation::checkLoanLimit(*m_reader, int(m_pending.size()));
    } catch (const Error &e) {
        ui::warn(e.message(), this);
        m_item->clear();
        return false;
    }
    std::optional<PendingItemLoan> loan;
    if (!attempt([&] {
            loan = checkItemForLoan(*m_reader, itemForDesk(m_ctx.db(), m_item->text()), m_pending,
                m_ctx.settings().isOneToOne(), Clock::today());
        })) {
        focusBox(m_item);
        return false;
    }
    focusBox(m_item);
    if (!loan)
        return false; // listed already
    m_pending.append(*loan);
    auto *line = new QTreeWidgetItem(m_list);
    line->setText(NumberColumn, loan->item.number);
    line->setText(NameColumn, loan->item.name);
    line->setText(ClassColumn, loan->item.className);
    line->setText(PriceColumn, deskPrice(loan->item.price));
    line->setTextAlignment(PriceColumn, Qt::AlignRight | Qt::AlignVCenter);
    line->setText(PublisherColumn, loan->item.publisher);
    line->setText(DueColumn, formatDate(loan->due));
    line->setText(IdColumn, QString::number(loan->item.id));
    m_list->scrollToItem(line);
    return true;
}

bool TfrmYinXiangLend::lend()
{
    if (!requireReader())
        return false;
    if (m_pending.isEmpty()) {
        ui::warn(QStringLiteral("请输入音像资料物品信息！"), this);
        focusBox(m_item);
        return false;
    }
    QList<qint64> ids;
    for (const PendingItemLoan &p : m_pending)
        ids << p.item.id;
    const QString number = m_reader->number;
    if (!attempt(
            [&] { lendItems(m_ctx.db(), m_ctx.op(), number, ids, m_ctx.settings().isOneToOne(), Clock::today()); }))
        return false;
    ui::info(QStringLiteral("借阅成功！"), this);
    clearScreen();
    return true;
}

void TfrmYinXiangLend::removeSelected()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = m_list->indexOfTopLevelItem(selected.first());
    if (row < 0 || row >= m_pending.size())
        return;
    m_pending.removeAt(row);
    delete m_list->takeTopLevelItem(row);
}

} // namespace tushu::ui
