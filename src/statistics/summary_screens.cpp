/*
 * Builds two statistics dialogs: one shows today's counts and fines in read-only boxes beside a
 * bar chart, the other sums fines and rents over a chosen date range and draws two pies. Each
 * dialog keeps its boxes in a map keyed by row label, plus a list of those labels in display
 * order. That order lines up the boxes with the positional value lists filled in by refresh() and
 * run(), and with the figures of the printed report. TfrmToday reads its data on every
 * non-spontaneous show, while TfrmFaKuan resets on show and reads only when 统计 is pressed.
 */
#include "summary_screens.h"

#include "app_context.h"
#include "clock.h"
#include "error.h"
#include "messages.h"
#include "screen_style.h"
#include "statistics.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::statistics;

namespace {

// The boxes are named value1, value2, … in the order they are created, which is also their row
// order.
QLineEdit *valueBox(QWidget *parent, const QString &name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight);
    box->setMaximumWidth(120);
    return box;
}

// An absent count is shown as an empty text, not as 0.
QString count(std::optional<qint64> n)
{
    return n ? QString::number(*n) : QString();
}

// An absent amount is shown as an empty text, like count().
QString money(std::optional<Money> m)
{
    return m ? m->toString() : QString();
}

} // namespace

TfrmToday::TfrmToday(AppContext &ctx, QWidget *parent) : ScreenDialog(ctx, {Right::SystemQuery}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("今日数据"));
    resize(760, 520);
    m_date = new QLabel(this);
    m_date->setObjectName(QStringLiteral("today"));
    m_date->setFrameShape(QFrame::Panel);
    m_date->setFrameShadow(QFrame::Sunken);

    auto *figures = new QGridLayout;
    // Each row is a label and its unit. These nine rows must stay in the same order as the nine
    // values built in refresh(), because the two are matched by position.
    const QList<QPair<QString, QString>> rows = {{QStringLiteral("今日入库书籍:"), QStringLiteral("本")},
        {QStringLiteral("今日入库期刊:"), QStringLiteral("本")},
        {QStringLiteral("今日办证读者:"), QStringLiteral("人")},
        {QStringLiteral("今日借出书籍:"), QStringLiteral("本")},
        {QStringLiteral("今日归还书籍:"), QStringLiteral("本")},
        {QStringLiteral("今日借出期刊:"), QStringLiteral("本")},
        {QStringLiteral("今日归还期刊:"), QStringLiteral("本")},
        {QStringLiteral("今日超期罚款:"), QStringLiteral("元")},
        {QStringLiteral("今日丢失罚款:"), QStringLiteral("元")}};
    // m_order records the insertion order because iterating a QMap follows the sorted order of its
    // keys, not the order here.
    for (int i = 0; i < rows.size(); ++i) {
        const auto &[label, unit] = rows.at(i);
        QLineEdit *box = valueBox(this, QStringLiteral("value%1").arg(i + 1));
        m_boxes.insert(label, box);
        m_order << label;
        m_units.insert(label, unit);
        figures->addWidget(new QLabel(label, this), i, 0, Qt::AlignRight);
        figures->addWidget(box, i, 1);
        figures->addWidget(new QLabel(unit, this), i, 2);
    }
    // The empty row below the last figure takes the spare height, so the figures stay packed at
    // the top.
    figures->setRowStretch(rows.size(), 1);

    m_chart = new StatisticsChart(this);
    m_chart->setObjectName(QStringLiteral("chart"));

    auto *body = new QHBoxLayout;
    body->addLayout(figures);
    body->addWidget(m_chart, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    connect(addRowButton(buttons, QStringLiteral("print"), QStringLiteral("打印(&P)"), this), &QPushButton::clicked,
        this, [this] { previewChartReport(chartReport(), this); });
    connect(addRowButton(buttons, QStringLiteral("close"), QStringLiteral("关闭(&C)"), this), &QPushButton::clicked,
        this, &TfrmToday::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_date);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
}

void TfrmToday::showEvent(QShowEvent *event)
{
    ScreenDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when the window is restored
    // from minimised, so only an explicit show() reads the figures again.
    if (!event->spontaneous())
        refresh();
}

void TfrmToday::refresh()
{
    const QDate today = Clock::today();
    m_date->setText(QStringLiteral("今天日期:") + today.toString(QStringLiteral("yyyy-MM-dd")));
    m_chart->clear();
    TodayFigures f;
    try {
        // On failure f keeps its default-constructed values, and those are what the boxes and
        // chart then show.
        f = todayFigures(m_ctx.db(), today);
    } catch (const Error &e) {
        // What cannot be read shows as nothing counted.
        qWarning("today's figures: %s", e.what());
    }
    // These nine values are matched to m_order by index, and value(i) yields an empty string for
    // any index past the end.
    const QStringList values = {count(f.booksIn), count(f.periodicalsIn), QString::number(f.readersNew),
        QString::number(f.bookLends), QString::number(f.bookReturns), QString::number(f.periodicalLends),
        QString::number(f.periodicalReturns), f.overdueFines.toString(), money(f.lossFines)};
    for (int i = 0; i < m_order.size(); ++i)
        m_boxes.value(m_order.at(i))->setText(values.value(i));
    // The chart plots the seven counts but not the two fines. An absent count is plotted as 0: an
    // unreadable booksIn gives an empty box but a bar of height 0.
    m_chart->showBars(QStringLiteral("今日数据"),
        {QStringLiteral("入库书籍"), QStringLiteral("入库期刊"), QStringLiteral("办证读者"), QStringLiteral("借出书籍"),
            QStringLiteral("归还书籍"), QStringLiteral("借出期刊"), QStringLiteral("归还期刊")},
        {qreal(f.booksIn.value_or(0)), qreal(f.periodicalsIn.value_or(0)), qreal(f.readersNew), qreal(f.bookLends),
            qreal(f.bookReturns), qreal(f.periodicalLends), qreal(f.periodicalReturns)});
}

ChartReport TfrmToday::chartReport() const
{
    ChartReport report {QStringLiteral("今日数据"), {m_chart}, {}, nullptr};
    // The date is taken again at print time, so after midnight it can differ from the date in the
    // label.
    report.figures.append({QStringLiteral("今天日期:"), Clock::today().toString(QStringLiteral("yyyy-MM-dd"))});
    for (const QString &label : m_order)
        report.figures.append({label, m_boxes.value(label)->text() + QLatin1Char(' ') + m_units.value(label)});
    return report;
}

TfrmFaKuan::TfrmFaKuan(AppContext &ctx, QWidget *parent) : ScreenDialog(ctx, {Right::Statistics}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("租金罚款统计"));
    resize(900, 600);
    m_from = makeDateEdit(QStringLiteral("from"), this);
    m_to = makeDateEdit(QStringLiteral("to"), this);
    auto *range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("选择时间段： 从"), this));
    range->addWidget(m_from);
    range->addWidget(new QLabel(QStringLiteral("到"), this));
    range->addWidget(m_to);
    range->addStretch(1);

    auto *figures = new QGridLayout;
    const QStringList labels = {QStringLiteral("书籍超期罚款："), QStringLiteral("期刊超期罚款："),
        QStringLiteral("共计超期罚款："), QStringLiteral("书籍租金金额："), QStringLiteral("期刊租金金额："),
        QStringLiteral("共计租金金额："), QStringLiteral("丢失罚款金额："), QStringLiteral("合计金额：")};
    for (int i = 0; i < labels.size(); ++i) {
        QLineEdit *box = valueBox(this, QStringLiteral("value%1").arg(i + 1));
        m_boxes.insert(labels.at(i), box);
        m_order << labels.at(i);
        // Three label/box/unit triples share each grid row. For i = 4, row = 1 and col = 3, so the
        // triple occupies columns 3 to 5. The eight labels fill rows 0 and 1 and two triples of
        // row 2.
        const int row = i / 3;
        const int col = (i % 3) * 3;
        figures->addWidget(new QLabel(labels.at(i), this), row, col, Qt::AlignRight);
        figures->addWidget(box, row, col + 1);
        figures->addWidget(new QLabel(QStringLiteral("元"), this), row, col + 2);
    }

    m_fines = new StatisticsChart(this);
    m_fines->setObjectName(QStringLiteral("fineChart"));
    m_rents = new StatisticsChart(this);
    m_rents->setObjectName(QStringLiteral("rentChart"));
    auto *charts = new QHBoxLayout;
    charts->addWidget(m_fines, 1);
    charts->addWidget(m_rents, 1);

    auto *buttons = new QHBoxLayout;
    connect(addRowButton(buttons, QStringLiteral("run"), QStringLiteral("统计(&E)"), this), &QPushButton::clicked, this,
        [this] { run(); });
    buttons->addStretch(1);
    connect(addRowButton(buttons, QStringLiteral("print"), QStringLiteral("打印(&P)"), this), &QPushButton::clicked,
        this, [this] { previewChartReport(chartReport(), this); });
    connect(addRowButton(buttons, QStringLiteral("close"), QStringLiteral("关闭(&C)"), this), &QPushButton::clicked,
        this, &TfrmFaKuan::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(range);
    layout->addLayout(figures);
    layout->addLayout(charts, 1);
    layout->addLayout(buttons);
}

void TfrmFaKuan::showEvent(QShowEvent *event)
{
    ScreenDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Each showing starts from a one-day range of today, with every box at "0" and no pies.
    m_from->setDate(Clock::today());
    m_to->setDate(Clock::today());
    for (QLineEdit *box : std::as_const(m_boxes))
        box->setText(QStringLiteral("0"));
    m_fines->clear();
    m_rents->clear();
}

bool TfrmFaKuan::run()
{
    MoneySummary m;
    try {
        m = moneySummary(m_ctx.db(), DateRange {m_from->date(), m_to->date()});
    } catch (const Error &e) {
        // The boxes and pies keep their previous content when the query fails.
        warn(e.message(), this);
        return false;
    }
    // The order must match the labels list, because the boxes are filled by index.
    const QList<Money> values = {
        m.bookFines, m.periodicalFines, m.fines(), m.bookRents, m.periodicalRents, m.rents(), m.lossFines, m.total()};
    for (int i = 0; i < m_order.size(); ++i)
        m_boxes.value(m_order.at(i))->setText(values.at(i).toString());
    // This converts fen to yuan for the pies; 1250 fen gives 12.5.
    auto yuan = [](Money v) { return qreal(v.fen()) / 100.0; };
    m_fines->showPie(QStringLiteral("罚款金额统计"),
        {{QStringLiteral("书籍超期罚款"), yuan(m.bookFines)}, {QStringLiteral("期刊超期罚款"), yuan(m.periodicalFines)},
            {QStringLiteral("共计超期罚款"), yuan(m.fines())}});
    m_rents->showPie(QStringLiteral("租金金额统计"),
        {{QStringLiteral("书籍租金金额"), yuan(m.bookRents)}, {QStringLiteral("期刊租金金额"), yuan(m.periodicalRents)},
            {QStringLiteral("共计租金金额"), yuan(m.rents())}});
    return true;
}

ChartReport TfrmFaKuan::chartReport() const
{
    ChartReport report {QStringLiteral("租金罚款统计"), {m_fines, m_rents}, {}, nullptr};
    // The period is read from the date edits at print time, which may differ from the range of the
    // last run.
    report.figures.append({QStringLiteral("统计时段："),
        m_from->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 到 ")
            + m_to->date().toString(QStringLiteral("yyyy-MM-dd"))});
    for (const QString &label : m_order)
        report.figures.append({label, m_boxes.value(label)->text() + QStringLiteral(" 元")});
    return report;
}

} // namespace tushu::ui
