/*
 * Edits one reader type: its name, book and periodical loan counts and days, the 无限制 flag, and
 * four daily money rates. startAdd or startEdit fills the inputs through setValue and sets
 * m_oldName. m_oldName decides whether save adds a new type or updates the one stored under that
 * name. value() reads the inputs back as a ReaderType, with money moving between the spin boxes
 * and Money as two-decimal text. A successful save records the trimmed name and accepts the
 * dialog.
 */
#include "reader_type_dialog.h"

#include "app_context.h"
#include "messages.h"
#include "screen_style.h"

#include <QShowEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::readers;

namespace {

Money toMoney(double value)
{
    // Formats with exactly two decimals before parsing, so 12.5 becomes the text "12.50". Text
    // that Money::parse rejects yields a default-constructed Money.
    return Money::parse(QString::number(value, 'f', 2)).value_or(Money());
}

double fromMoney(Money m)
{
    // Divides fen by 100, so 1250 fen shows as 12.5 in the spin box.
    return m.fen() / 100.0;
}

} // namespace

TfrmAddRdType::TfrmAddRdType(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemSettings}, parent), m_ctx(ctx)
{
    // No title-bar buttons: the dialog is left through its own buttons (or Esc).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("添加读者类型"));

    auto *grid = new QGridLayout;
    int row = 0;
    // Puts the caption, the input and an optional unit in the next grid row, then advances the row
    // counter captured by reference.
    auto addRow = [&](const QString &caption, QWidget *input, const QString &unit = QString()) {
        grid->addWidget(new QLabel(caption, this), row, 0, Qt::AlignRight);
        grid->addWidget(input, row, 1);
        if (!unit.isEmpty())
            grid->addWidget(new QLabel(unit, this), row, 2);
        ++row;
    };
    // Every count input has the range 0 to 100000 and takes the column name as its object name.
    auto count = [&](const char *column) {
        auto *spin = new QSpinBox(this);
        spin->setObjectName(QString::fromUtf8(column));
        spin->setRange(0, 100000);
        return spin;
    };
    // Money inputs run from 0 to 99999.99 with two decimals and a 0.1 step.
    auto money = [&](const char *column) {
        auto *spin = new QDoubleSpinBox(this);
        spin->setObjectName(QString::fromUtf8(column));
        spin->setDecimals(2);
        spin->setRange(0, 99999.99);
        spin->setSingleStep(0.1);
        return spin;
    };

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("类型名称"));
    ui::markRequired(m_name);
    addRow(QStringLiteral("读者类型名称："), m_name);
    m_bookCount = count("书籍借出册数");
    addRow(QStringLiteral("书籍借出册数："), m_bookCount);
    m_bookDays = count("书籍借出天数");
    addRow(QStringLiteral("书籍借出天数："), m_bookDays);
    m_periodicalCount = count("杂志借出册数");
    addRow(QStringLiteral("期刊借出册数："), m_periodicalCount);
    m_periodicalDays = count("杂志借出天数");
    addRow(QStringLiteral("期刊借出天数："), m_periodicalDays);
    m_unlimited = new QComboBox(this);
    m_unlimited->setObjectName(QStringLiteral("无限制"));
    m_unlimited->addItems({QStringLiteral("否"), QStringLiteral("是")});
    addRow(QStringLiteral("无借阅限制："), m_unlimited);
    m_bookRent = money("书籍每日租金");
    addRow(QStringLiteral("书籍每日租金："), m_bookRent, QStringLiteral("元/天"));
    m_bookFine = money("书籍超期罚款");
    addRow(QStringLiteral("书籍超期罚款："), m_bookFine, QStringLiteral("元/天"));
    m_periodicalRent = money("期刊每日租金");
    addRow(QStringLiteral("期刊每日租金："), m_periodicalRent, QStringLiteral("元/天"));
    m_periodicalFine = money("期刊超期罚款");
    addRow(QStringLiteral("期刊超期罚款："), m_periodicalFine, QStringLiteral("元/天"));

    auto *saveButton = ui::makeButton(QStringLiteral("保存(&S)"), this);
    saveButton->setObjectName(QStringLiteral("save"));
    auto *cancelButton = ui::makeButton(QStringLiteral("取消(&C)"), this);
    cancelButton->setObjectName(QStringLiteral("cancel"));
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // This list sets both the Tab order and, through chainEnter, the Enter order, so a new input
    // belongs here in its place.
    const QList<QWidget *> order = {m_name, m_bookCount, m_bookDays, m_periodicalCount, m_periodicalDays, m_unlimited,
        m_bookRent, m_bookFine, m_periodicalRent, m_periodicalFine};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    ui::applyInputStyle(this);
    ui::chainEnter(this, order);
    // The constructor ends in add mode with blank values, so startEdit is needed only for an
    // existing type.
    startAdd();
}

void TfrmAddRdType::startAdd()
{
    m_oldName.clear();
    setWindowTitle(QStringLiteral("添加读者类型"));
    setValue(ReaderType());
}

bool TfrmAddRdType::startEdit(const QString &name)
{
    std::optional<ReaderType> type;
    // The lookup runs inside ui::attempt, so a missing type is reported as an error and leaves the
    // inputs and the mode unchanged.
    if (!ui::attempt(this, [&] {
            type = findReaderType(m_ctx.db(), name);
            if (!type)
                throw Error(QStringLiteral("读者类型已经不存在！"));
        }))
        return false;
    // Keeping the stored name lets save update that record even after the operator renames the
    // type.
    m_oldName = type->name;
    setWindowTitle(QStringLiteral("修改读者类型"));
    setValue(*type);
    return true;
}

ReaderType TfrmAddRdType::value() const
{
    ReaderType t;
    t.name = m_name->text();
    t.bookCount = m_bookCount->value();
    t.bookDays = m_bookDays->value();
    t.periodicalCount = m_periodicalCount->value();
    t.periodicalDays = m_periodicalDays->value();
    t.unlimited = m_unlimited->currentText();
    t.bookRent = toMoney(m_bookRent->value());
    t.bookFine = toMoney(m_bookFine->value());
    t.periodicalRent = toMoney(m_periodicalRent->value());
    t.periodicalFine = toMoney(m_periodicalFine->value());
    return t;
}

void TfrmAddRdType::setValue(const ReaderType &t)
{
    m_name->setText(t.name);
    m_bookCount->setValue(t.bookCount);
    m_bookDays->setValue(t.bookDays);
    m_periodicalCount->setValue(t.periodicalCount);
    m_periodicalDays->setValue(t.periodicalDays);
    // Only two items exist: index 1 (是) when isUnlimited holds, otherwise index 0 (否).
    m_unlimited->setCurrentIndex(t.isUnlimited() ? 1 : 0);
    m_bookRent->setValue(fromMoney(t.bookRent));
    m_bookFine->setValue(fromMoney(t.bookFine));
    m_periodicalRent->setValue(fromMoney(t.periodicalRent));
    m_periodicalFine->setValue(fromMoney(t.periodicalFine));
}

bool TfrmAddRdType::save()
{
    const ReaderType t = value();
    const bool ok = ui::attempt(this, [&] {
        // isAddMode tests for an empty m_oldName, so the mode follows the last startAdd or
        // startEdit.
        if (isAddMode())
            addReaderType(m_ctx.db(), m_ctx.op(), t);
        else
            updateReaderType(m_ctx.db(), m_ctx.op(), m_oldName, t);
    });
    // A refused save leaves the dialog open and m_savedName unchanged.
    if (!ok)
        return false;
    // The saved name is trimmed, although value() hands the untrimmed text to the store.
    m_savedName = t.name.trimmed();
    accept();
    return true;
}

void TfrmAddRdType::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Every showing puts the cursor in the name field with its text selected, ready to overwrite.
    m_name->setFocus();
    m_name->selectAll();
}

} // namespace tushu::ui
