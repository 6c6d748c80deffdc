/*
 * A dialog that previews and prints labels for books, periodicals or readers. The side panel holds
 * a class tree (only for sources with a class column), radio buttons for the template and the
 * query buttons. The right side is a QPrintPreviewWidget over a high-resolution printer that the
 * screen owns. Each way of choosing records goes through setRecords and then render, which reloads
 * the template, sets the page layout and count, and asks the preview to repaint. The preview's
 * paintRequested runs labelRenderer and puts its summary or error in the red note. The three
 * subclasses only supply the source, caption and template choices.
 */
#include "label_print_screens.h"

#include "app_context.h"
#include "class_tree.h"
#include "error.h"
#include "label_preview.h"
#include "messages.h"
#include "preview_base.h"
#include "table_query_dialog.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::printing;

namespace {

// Recursive: top-level nodes go straight into the tree and children go under their parent item,
// each shown by its node's text.
void addNodes(QTreeWidget *tree, QTreeWidgetItem *parent, const QList<ClassNode> &nodes)
{
    for (const ClassNode &n : nodes) {
        auto *item = parent ? new QTreeWidgetItem(parent, {n.text()}) : new QTreeWidgetItem(tree, {n.text()});
        addNodes(tree, item, n.children);
    }
}

} // namespace

LabelPrintScreen::LabelPrintScreen(AppContext &ctx, LabelSource source, const QString &caption,
    const QList<QPair<QString, QString>> &choices, QWidget *parent)
    : ScreenDialog(ctx, {Right::ReportPrinting}, parent), m_ctx(ctx), m_source(source)
{
    setWindowTitle(caption);
    resize(1100, 720);
    // Owned by the screen and deleted in the destructor; the preview draws on it.
    m_printer = new QPrinter(QPrinter::HighResolution);

    auto *side = new QWidget(this);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    if (!sourceClassColumn(source).isEmpty()) {
        m_tree = new QTreeWidget(side);
        m_tree->setObjectName(QStringLiteral("tree"));
        m_tree->setHeaderHidden(true);
        connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { treeClicked(item); });
        sideLayout->addWidget(m_tree, 1);
    }
    m_choices = new QButtonGroup(this);
    // Each button's id is its index in `choices` and its object name is the template name;
    // idClicked maps the id back to that name.
    for (int i = 0; i < choices.size(); ++i) {
        auto *b = new QRadioButton(choices.at(i).first, side);
        b->setObjectName(choices.at(i).second);
        m_choices->addButton(b, i);
        sideLayout->addWidget(b);
    }
    // With a single template there is nothing to choose, so its button is hidden.
    if (choices.size() < 2) {
        for (QAbstractButton *b : m_choices->buttons())
            b->hide();
    }
    // value(0) gives an empty pair when there are no choices, leaving the template name empty and
    // no button checked.
    m_templateName = choices.value(0).second;
    if (QAbstractButton *first = m_choices->button(0))
        first->setChecked(true);
    connect(
        m_choices, &QButtonGroup::idClicked, this, [this, choices](int id) { chooseTemplate(choices.at(id).second); });

    const auto button = [&](const QString &text, const QString &name, auto slot) {
        auto *b = new QPushButton(text, side);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        sideLayout->addWidget(b);
        return b;
    };
    button(QStringLiteral("高级查询"), QStringLiteral("advancedQuery"), [this] { advancedQuery(); });
    button(QStringLiteral("显示全部"), QStringLiteral("showAll"), [this] { showAll(); });
    button(QStringLiteral("开始打印"), QStringLiteral("print"), [this] { print(); });
    button(QStringLiteral("关闭"), QStringLiteral("close"), [this] { reject(); });
    m_count = new QLabel(side);
    m_count->setObjectName(QStringLiteral("count"));
    sideLayout->addWidget(m_count);
    // The stretch is added only without a tree, since the tree otherwise takes the spare height.
    if (!m_tree)
        sideLayout->addStretch(1);

    m_preview = new QPrintPreviewWidget(m_printer, this);
    m_preview->setObjectName(QStringLiteral("preview"));
    // Without records the preview stays blank. The summary or error goes into the note rather than
    // a message box, since the preview may repaint many times.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        if (!m_records)
            return;
        try {
            labelRenderer(m_template, m_records, [this](const RenderSummary &s) {
                m_note->setText(labelRunNote(s));
                m_note->setVisible(!m_note->text().isEmpty());
            })(printer);
        } catch (const Error &e) {
            m_note->setText(e.message());
            m_note->show();
        }
    });
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setWordWrap(true);
    m_note->setStyleSheet(QStringLiteral("color: #a00000;"));
    m_note->hide();

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_preview, 1);
    rightLayout->addWidget(m_note);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(side);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 860});
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(splitter);
}

LabelPrintScreen::~LabelPrintScreen()
{
    // The preview is deleted before the printer it draws on.
    delete m_preview;
    m_preview = nullptr;
    delete m_printer;
}

void LabelPrintScreen::showEvent(QShowEvent *event)
{
    // Runs on every show, so the tree is reread and the records reset to all rows each time the
    // screen opens.
    ScreenDialog::showEvent(event);
    loadTree();
    m_preview->fitToWidth();
    showAll();
}

void LabelPrintScreen::loadTree()
{
    if (!m_tree)
        return;
    m_tree->clear();
    // The tree comes from the cache file the class screens write; without it it stays empty.
    const QString file = m_ctx.dm().library().path(QStringLiteral("excel/tree.txt"));
    if (QFileInfo::exists(file))
        addNodes(m_tree, nullptr, readClassTreeFile(file));
}

void LabelPrintScreen::setRecords(std::shared_ptr<LabelRecords> records)
{
    m_records = std::move(records);
    render();
}

void LabelPrintScreen::showAll()
{
    try {
        setRecords(std::make_shared<TableLabelRecords>(m_ctx.db(), m_source));
    } catch (const Error &e) {
        warn(e.message(), this);
    }
}

void LabelPrintScreen::showClass(const QString &code)
{
    try {
        // ofClass failures are swallowed, unlike the other record choices, so clicking an
        // unreadable class changes nothing.
        setRecords(std::make_shared<TableLabelRecords>(TableLabelRecords::ofClass(m_ctx.db(), m_source, code)));
    } catch (const Error &) {
        // A class that cannot be read leaves the labels as they were.
    }
}

void LabelPrintScreen::showCondition(const query::SqlFragment &condition)
{
    try {
        setRecords(std::make_shared<TableLabelRecords>(m_ctx.db(), m_source, condition));
    } catch (const Error &e) {
        warn(e.message(), this);
    }
}

void LabelPrintScreen::treeClicked(QTreeWidgetItem *item)
{
    // The class code is the text before the first dash, or the whole text if there is none; for
    // example, "A1-xyz" gives "A1".
    const QString text = item->text(0);
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    showClass(dash < 0 ? text : text.left(dash));
}

std::optional<query::SqlFragment> LabelPrintScreen::askCondition()
{
    TfrmFindTy builder(m_ctx, this);
    builder.setTableText(sourceTable(m_source));
    builder.exec();
    // A cancelled query or an empty condition changes nothing.
    if (!builder.confirmed() || builder.condition().isEmpty())
        return std::nullopt;
    return builder.condition().sql();
}

void LabelPrintScreen::advancedQuery()
{
    if (const auto condition = askCondition())
        showCondition(*condition);
}

void LabelPrintScreen::chooseTemplate(const QString &name)
{
    m_templateName = name;
    // Checks the matching button so the radios agree with the template even when this is called
    // from code.
    for (QAbstractButton *b : m_choices->buttons()) {
        if (b->objectName() == name)
            b->setChecked(true);
    }
    render();
}

void LabelPrintScreen::render()
{
    // The template is reloaded on each render, so saved changes show. If loading fails, the old
    // template, note and preview stay as they were.
    try {
        m_template = loadLabelTemplate(m_ctx, m_templateName, this);
    } catch (const Error &e) {
        warn(e.message(), this);
        return;
    }
    // Cleared before the repaint so the paint handler's new summary replaces the old one.
    m_note->clear();
    m_note->hide();
    m_printer->setPageLayout(templatePageLayout(m_template));
    try {
        // A failed count is reported, but the preview is still repainted.
        m_count->setText(m_records ? QStringLiteral("共 %1 条记录").arg(m_records->count()) : QString());
    } catch (const Error &e) {
        warn(e.message(), this);
    }
    m_preview->updatePreview();
}

int LabelPrintScreen::recordCount() const
{
    // Zero before any records are set.
    return m_records ? m_records->count() : 0;
}

int LabelPrintScreen::pageCount() const
{
    return m_preview->pageCount();
}

QString LabelPrintScreen::note() const
{
    return m_note->text();
}

void LabelPrintScreen::print()
{
    if (!m_records)
        return;
    try {
        // Checked before the print dialog, so a template that cannot fit is reported before a
        // printer is chosen.
        m_template.checkFitsPage();
    } catch (const Error &e) {
        warn(e.message(), this);
        return;
    }
    QPrintDialog dialog(m_printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        printThroughFile(
            m_printer, {m_ctx.dm().library().home()}, [this] { labelRenderer(m_template, m_records, {})(m_printer); },
            this);
    } catch (const Error &e) {
        warn(e.message(), this);
    }
}

// Books offer the bar code and four spine-label templates, the first one chosen at start.
TfrmAllBook::TfrmAllBook(AppContext &ctx, QWidget *parent)
    : LabelPrintScreen(ctx, LabelSource::Books, QStringLiteral("书籍条码书标打印"),
        {
            {QStringLiteral("预览书籍条形码"), QStringLiteral("bookCode")},
            {QStringLiteral("预览书标方案1--分类号/种次号"), QStringLiteral("suoshuhao")},
            {QStringLiteral("预览书标方案2--分类号/种次号/书籍编号"), QStringLiteral("fenlei_bianhao")},
            {QStringLiteral("预览书标方案3--分类号/种次号/书籍名称"), QStringLiteral("fenlei_name")},
            {QStringLiteral("预览书标自定义方案"), QStringLiteral("fenlei_zdy")},
        },
        parent)
{
    setObjectName(QStringLiteral("frmAllBook"));
}

// A single template, so its radio button is hidden.
TfrmAllqikan::TfrmAllqikan(AppContext &ctx, QWidget *parent)
    : LabelPrintScreen(ctx, LabelSource::Periodicals, QStringLiteral("打印期刊条形码"),
        {{QStringLiteral("预览期刊条形码"), QStringLiteral("qikanCode")}}, parent)
{
    setObjectName(QStringLiteral("frmAllqikan"));
}

// Readers choose between the bar code and the borrowing card.
TfrmAllreader::TfrmAllreader(AppContext &ctx, QWidget *parent)
    : LabelPrintScreen(ctx, LabelSource::Readers, QStringLiteral("打印读者条形码、读者借阅证"),
        {
            {QStringLiteral("预览读者条形码"), QStringLiteral("readercode")},
            {QStringLiteral("预览读者借阅证"), QStringLiteral("reader")},
        },
        parent)
{
    setObjectName(QStringLiteral("frmAllreader"));
}

} // namespace tushu::ui
