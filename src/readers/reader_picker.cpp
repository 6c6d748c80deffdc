/*
 * Runs a modal reader picker: a field, a comparison and a value filter a ListGrid of readers, and
 * choosing a row stores that reader's number and accepts the dialog. pickReader wraps the whole
 * flow. setSearch and placeBelow act before the showing, because showEvent consumes the preset
 * text, clears the last choice, and loads either the preset search or every reader. search and
 * showAll both replace the grid's query built from readerListQuery; search adds the pickerFilter
 * condition.
 */
#include "reader_picker.h"

#include "app_context.h"
#include "list_grid.h"
#include "messages.h"
#include "reader_queries.h"
#include "screen_style.h"

#include <QShowEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::query;
using namespace tushu::readers;

TfrmSelReader::TfrmSelReader(AppContext &ctx, QWidget *parent) : ScreenDialog(ctx, {}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("选择读者"));
    resize(900, 460);

    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("field"));
    m_field->addItems(pickerFields());
    m_comparison = new QComboBox(this);
    m_comparison->setObjectName(QStringLiteral("comparison"));
    m_comparison->addItems(pickerComparisons());
    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("value"));
    auto *searchButton = ui::makeButton(QStringLiteral("查询"), this);
    searchButton->setObjectName(QStringLiteral("search"));
    auto *chooseButton = ui::makeButton(QStringLiteral("选择"), this);
    chooseButton->setObjectName(QStringLiteral("choose"));
    auto *closeButton = ui::makeButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("close"));
    connect(searchButton, &QPushButton::clicked, this, [this] { search(); });
    // Enter in the value box runs the same search as the button.
    connect(m_value, &QLineEdit::returnPressed, this, [this] { search(); });
    connect(chooseButton, &QPushButton::clicked, this, [this] { choose(); });
    // Closing clears m_selected explicitly, so a caller testing selected() after this reject sees
    // false.
    connect(closeButton, &QPushButton::clicked, this, [this] {
        m_selected = false;
        reject();
    });

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("查询字段："), this));
    bar->addWidget(m_field);
    bar->addWidget(m_comparison);
    bar->addWidget(m_value, 1);
    bar->addWidget(searchButton);
    bar->addWidget(chooseButton);
    bar->addWidget(closeButton);

    m_grid = new ListGrid(ctx.db(), this);
    m_grid->setRowNumbers(false);
    m_grid->setSelection(ListGrid::Selection::Rows);
    using F = ColumnFormat;
    auto col = [](const char *field, int width, F format = F::Text) {
        return GridColumn(QString::fromUtf8(field), QString::fromUtf8(field), width, format);
    };
    m_grid->setColumns({
        col("读者状态", 60).withFooter(FooterKind::Text, QStringLiteral("合计")).withEmphasis(emphasisBlue(), true),
        col("读者编号", 100).withFooter(FooterKind::Count),
        col("读者姓名", 80),
        col("读者性别", 50),
        col("读者类型", 80),
        col("单位部门", 100),
        col("押金金额", 80, F::Money).withFooter(FooterKind::Sum).withEmphasis(emphasisRed(), true),
        col("出生日期", 90, F::Date),
        col("办证日期", 90, F::Date),
        col("截止日期", 90, F::Date),
        col("联系电话", 100),
        col("电子邮件", 120),
        col("联系地址", 150),
        col("借阅次数", 70, F::Integer).withFooter(FooterKind::Sum),
        col("无限制", 50),
    });
    // Activating a row chooses it, exactly as the choose button does.
    connect(m_grid, &ListGrid::rowActivated, this, [this] { choose(); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);
}

std::optional<QString> TfrmSelReader::pickReader(
    AppContext &ctx, QWidget *anchor, const QString &search, const QString &field)
{
    // The picker lives on the stack, with the anchor's top-level window as parent, or no parent
    // without an anchor.
    TfrmSelReader picker(ctx, anchor ? anchor->window() : nullptr);
    // Blank or whitespace-only text opens on every reader. An empty field falls back to 读者编号.
    if (!search.trimmed().isEmpty())
        picker.setSearch(search, field.isEmpty() ? QStringLiteral("读者编号") : field);
    if (anchor)
        picker.placeBelow(anchor);
    picker.exec();
    if (!picker.selected())
        return std::nullopt;
    return picker.chosenNumber();
}

void TfrmSelReader::setSearch(const QString &text, const QString &field)
{
    m_presetText = text.trimmed();
    // A field the picker does not offer becomes 读者编号, so showEvent's setCurrentText always finds
    // an item.
    m_presetField = pickerFields().contains(field) ? field : QStringLiteral("读者编号");
}

void TfrmSelReader::placeBelow(QWidget *anchor)
{
    if (!anchor)
        return;
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    // Keep the whole picker on the screen.
    if (const QScreen *screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // Clamps the corner so the whole dialog fits the available area. With right edge 1919 and
        // width 900, x is at most 1019; qMax keeps the left edge when the dialog is wider than the
        // area.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - width())));
        at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() - height())));
    }
    move(at);
}

void TfrmSelReader::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example restoring a minimized
    // window. They leave the search, the list and the last choice alone; only the dialog's own
    // showing resets them.
    if (event->spontaneous())
        return;
    m_selected = false;
    m_chosen.clear();
    m_comparison->setCurrentText(QStringLiteral("模糊匹配"));
    if (!m_presetText.isEmpty()) {
        m_field->setCurrentText(m_presetField);
        // std::exchange empties the preset as it is used, which limits setSearch to one showing.
        m_value->setText(std::exchange(m_presetText, QString()));
        // When the preset search does not run, every reader is listed instead of an old or empty
        // grid.
        if (!search())
            showAll();
    } else {
        m_field->setCurrentText(QStringLiteral("读者编号"));
        showAll();
    }
    m_value->setFocus();
    m_value->selectAll();
}

void TfrmSelReader::showAll()
{
    ui::attempt(this, [&] { m_grid->setQuery(readerListQuery()); });
}

bool TfrmSelReader::search()
{
    const QString value = m_value->text().trimmed();
    // An empty value, or no current field or comparison, leaves the grid as it is and returns
    // false.
    if (value.isEmpty() || m_field->currentIndex() < 0 || m_comparison->currentIndex() < 0)
        return false;
    return ui::attempt(this, [&] {
        RecordQuery q = readerListQuery();
        // The condition depends on the database kind. pickerFilter throws for a field or
        // comparison it does not know, and the result of ui::attempt is returned.
        q.where(pickerFilter(m_ctx.db().kind(), m_field->currentText(), m_comparison->currentText(), value));
        m_grid->setQuery(q);
    });
}

bool TfrmSelReader::choose()
{
    // Needs a current row. A row without a number chooses nothing, and the dialog stays open.
    if (m_grid->rowCount() == 0 || m_grid->currentRow() < 0)
        return false;
    const QString number = m_grid->currentValue(QStringLiteral("读者编号")).toString();
    if (number.isEmpty())
        return false;
    m_selected = true;
    m_chosen = number;
    accept();
    return true;
}

} // namespace tushu::ui
