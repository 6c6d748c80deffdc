/*
 * Lays out the reader panel on a grid in which every box slot takes two grid columns, a caption
 * and then the box. take hands out slots left to right by a running counter that wraps at
 * m_perRow, so boxes appear in the order they are added. addField builds read-only boxes and
 * remembers each with its Field. showReader, clear and showsReader walk that list.
 */
#include "desk_reader_panel.h"

#include "circulation_desk.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace tushu::ui {

using namespace tushu::circulation;

namespace {

// How a field of the panel looks and what it shows of the reader.
struct FieldLook {
    const char *objectName;
    const char *caption;
    int width;
    QString (*text)(const DeskReader &);
};

// The static table is indexed by the enum value, so its rows must keep the order of Field, and a
// new Field needs a row here. Open and Count show the same openLoans.
const FieldLook &lookOf(DeskReaderPanel::Field field)
{
    // In the order of DeskReaderPanel::Field.
    static const FieldLook looks[] = {
        {"name", "读者姓名", 90, [](const DeskReader &r) { return r.name; }},
        {"type", "读者类型", 90, [](const DeskReader &r) { return r.type; }},
        {"sex", "读者性别", 60, [](const DeskReader &r) { return r.sex; }},
        {"limit", "可借数量", 60, [](const DeskReader &r) { return QString::number(r.loanLimit); }},
        {"days", "可借天数", 60, [](const DeskReader &r) { return QString::number(r.loanDays); }},
        {"open", "已借数量", 60, [](const DeskReader &r) { return QString::number(r.openLoans); }},
        {"count", "借阅数量", 60, [](const DeskReader &r) { return QString::number(r.openLoans); }},
    };
    return looks[int(field)];
}

} // namespace

DeskReaderPanel::DeskReaderPanel(CirculationDesk &desk, int perRow)
    : QGroupBox(QStringLiteral("读者信息"), &desk), m_grid(new QGridLayout(this)), m_perRow(perRow)
{
    auto *readerRow = new QHBoxLayout;
    readerRow->addWidget(desk.readerBox(), 1);
    readerRow->addWidget(desk.readerPickerButton());
    readerRow->addWidget(desk.cardButton());
    // The reader number row takes two slots: its caption in the first column and the box, picker
    // and card buttons across the next three (2 × 2 − 1).
    const auto [row, column] = take(2);
    m_grid->addWidget(deskCaption(QStringLiteral("读者编号【F2】"), this), row, column);
    m_grid->addLayout(readerRow, row, column + 1, 1, 3);
    // With an empty list every box column gets stretch 1.
    setStretches({});
}

// Slot i of a row sits in grid column 2i. For example, with perRow 3, m_next 2 and span 2: 2 + 2 >
// 3, so m_next jumps to 3, the cell is (1, 0) and m_next becomes 5.
std::pair<int, int> DeskReaderPanel::take(int span)
{
    // A box does not run over the end of its row.
    if (m_next % m_perRow + span > m_perRow)
        m_next += m_perRow - m_next % m_perRow;
    const std::pair<int, int> cell {m_next / m_perRow, 2 * (m_next % m_perRow)};
    m_next += span;
    return cell;
}

QLineEdit *DeskReaderPanel::addField(Field field)
{
    const FieldLook &look = lookOf(field);
    auto *box = new QLineEdit(this);
    box->setObjectName(QLatin1String(look.objectName));
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setMinimumWidth(look.width);
    box->setStyleSheet(QStringLiteral("QLineEdit { background-color: #F0F0F0; }"));
    addBox(QString::fromUtf8(look.caption), box);
    m_fields.append({field, box});
    return box;
}

void DeskReaderPanel::addBox(const QString &caption, QWidget *box, int span)
{
    const auto [row, column] = take(span);
    if (!caption.isEmpty())
        m_grid->addWidget(deskCaption(caption, this), row, column);
    // A box n slots wide covers 2n − 1 grid columns: its own column plus the caption and box
    // columns of the n − 1 slots after it.
    m_grid->addWidget(box, row, column + 1, 1, 2 * span - 1);
}

void DeskReaderPanel::addAside(QWidget *widget)
{
    // Counts the rows begun so far, rounding up: with m_next 5 and perRow 3 that is 7 / 3 = 2
    // rows. Column 2 × perRow is the first one past every slot.
    const int rows = (m_next + m_perRow - 1) / m_perRow;
    m_grid->addWidget(widget, 0, 2 * m_perRow, rows, 1);
}

void DeskReaderPanel::setStretches(const QList<int> &stretches)
{
    // Only the odd columns, which hold boxes, stretch; the captions keep their natural width.
    for (int i = 0; i < m_perRow; ++i)
        m_grid->setColumnStretch(2 * i + 1, i < stretches.size() ? stretches.at(i) : 1);
}

void DeskReaderPanel::showReader(const DeskReader &reader)
{
    for (const auto &[field, box] : std::as_const(m_fields))
        box->setText(lookOf(field).text(reader));
}

void DeskReaderPanel::clear()
{
    for (const auto &[field, box] : std::as_const(m_fields))
        box->clear();
}

// Any non-empty field counts. A panel with no fields added always answers false.
bool DeskReaderPanel::showsReader() const
{
    return std::any_of(m_fields.cbegin(), m_fields.cend(),
        [](const std::pair<Field, QLineEdit *> &f) { return !f.second->text().isEmpty(); });
}

QLabel *deskCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace tushu::ui
