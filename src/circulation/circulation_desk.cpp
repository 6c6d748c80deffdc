#include "circulation_desk.h"

#include "app_context.h"
#include "card_reader.h"
#include "clock.h"
#include "messages.h"
#include "screen_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QHideEvent>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>

using namespace tushu::circulation;

namespace tushu::ui {

CirculationDesk::CirculationDesk(AppContext &ctx, const QString &caption, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_clock(new QTimer(this))
{
    setWindowTitle(caption);
    // A fixed border: the desks keep the size their layout gives them.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setSizeGripEnabled(false);

    m_readerBox = new QLineEdit(this);
    m_readerBox->setObjectName(QStringLiteral("reader"));
    m_readerBox->setMinimumWidth(120);
    ui::markRequired(m_readerBox);
    connect(m_readerBox, &QLineEdit::returnPressed, this, [this] { lookupReader(); });
    connect(m_readerBox, &QLineEdit::textEdited, this, [this] { readerEdited(); });

    m_pickerButton = ui::makeButton(QStringLiteral("选择读者"), this);
    m_pickerButton->setObjectName(QStringLiteral("pickReader"));
    m_pickerButton->setFocusPolicy(Qt::NoFocus);
    connect(m_pickerButton, &QPushButton::clicked, this, &CirculationDesk::pickReader);
    m_cardButton = ui::makeButton(QStringLiteral("读卡"), this);
    m_cardButton->setObjectName(QStringLiteral("readCard"));
    m_cardButton->setFocusPolicy(Qt::NoFocus);
    connect(m_cardButton, &QPushButton::clicked, this, &CirculationDesk::readCard);

    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, [this] {
        m_clockLabel->setText(Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    });
    bindKey(QKeySequence(Qt::Key_F2), [this] { focusBox(m_readerBox); });
    bindKey(QKeySequence(Qt::Key_Escape), [this] { close(); });
    updatePickerButton();
}

CirculationDesk::~CirculationDesk() = default;

const CirculationHooks &CirculationDesk::hooks() const
{
    return m_ownHooks ? *m_ownHooks : circulationHooks();
}

void CirculationDesk::setHooks(const CirculationHooks &hooks)
{
    m_ownHooks = hooks;
    updatePickerButton();
}

void CirculationDesk::updatePickerButton()
{
    m_pickerButton->setEnabled(bool(hooks().pickReader));
}

void CirculationDesk::readCard()
{
    const std::optional<QString> number = readCardNumber(m_ctx.card());
    if (!number) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), QStringLiteral("初始化失败！"), this);
        return;
    }
    m_readerBox->setText(*number);
    lookupReader();
}

void CirculationDesk::pickReader()
{
    if (!hooks().pickReader)
        return;
    const std::optional<QString> number = hooks().pickReader(m_readerBox);
    if (!number)
        return;
    m_readerBox->setText(number->trimmed());
    lookupReader();
}

bool CirculationDesk::attempt(const std::function<void()> &action)
{
    return ui::attempt(this, action);
}

QLineEdit *CirculationDesk::makeField(const QString &objectName, int width)
{
    auto *field = new QLineEdit(this);
    field->setObjectName(objectName);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setMinimumWidth(width);
    field->setStyleSheet(QStringLiteral("QLineEdit { background-color: #F0F0F0; }"));
    return field;
}

QHBoxLayout *CirculationDesk::makeReaderRow()
{
    auto *row = new QHBoxLayout;
    row->addWidget(m_readerBox, 1);
    row->addWidget(m_pickerButton);
    row->addWidget(m_cardButton);
    return row;
}

QTreeWidget *CirculationDesk::makeBookList(const QString &objectName, const QStringList &titles, const QList<int> &widths)
{
    auto *list = new QTreeWidget(this);
    list->setObjectName(objectName);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHeaderLabels(titles);
    for (int c = 0; c < widths.size(); ++c)
        list->setColumnWidth(c, widths[c]);
    return list;
}

QWidget *CirculationDesk::makeFooter(QWidget *middle)
{
    auto *footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("footer"));
    footer->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(8, 3, 8, 3);
    m_operatorLabel = new QLabel(footer);
    m_operatorLabel->setObjectName(QStringLiteral("operatorLabel"));
    m_clockLabel = new QLabel(footer);
    m_clockLabel->setObjectName(QStringLiteral("clockLabel"));
    row->addWidget(m_operatorLabel);
    row->addStretch(1);
    if (middle) {
        row->addWidget(middle);
        row->addStretch(1);
    }
    row->addWidget(m_clockLabel);
    refreshFooter();
    return footer;
}

void CirculationDesk::bindKey(const QKeySequence &key, const std::function<void()> &action)
{
    auto *shortcut = new QShortcut(key, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, action);
}

void CirculationDesk::refreshFooter()
{
    if (m_operatorLabel)
        m_operatorLabel->setText(QStringLiteral("操作员：") + m_ctx.op().name);
    if (m_clockLabel)
        m_clockLabel->setText(Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void CirculationDesk::focusBox(QLineEdit *box)
{
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

void CirculationDesk::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    updatePickerButton();
    refreshFooter();
    m_clock->start();
}

void CirculationDesk::hideEvent(QHideEvent *event)
{
    m_clock->stop();
    QDialog::hideEvent(event);
}

QString deskDate(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString deskPrice(Money price)
{
    return price.toString();
}

} // namespace tushu::ui
