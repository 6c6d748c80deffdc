/*
 * Runs the MARC import screens that books and periodicals share: open a file, preview its records
 * through the mapping table, then import the preview rows. The dialog owns the mapping, the file
 * and the preview. MarcPreviewModel only points at the preview and the mapping, so the model is
 * reset before either is replaced or destroyed. The steps depend on each other: preview refuses a
 * file with no records, import refuses an empty preview, and opening a file first clears the
 * preview of the file before.
 */
#include "marc_import_window.h"

#include "app_context.h"
#include "export_progress.h"
#include "messages.h"
#include "screen_style.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;

// The preview rows as a table. A row's cells are worked out from its record when the
// view asks for them, and the last few hundred are kept.
class MarcPreviewModel : public QAbstractTableModel {
public:
    // The cache keeps at most 512 rows of cells. Each row goes in with the default cost of one, so
    // the least recently used rows are dropped as the view scrolls.
    explicit MarcPreviewModel(QObject *parent) : QAbstractTableModel(parent), m_rows(512) { }

    // The pointers are not owned. Clearing the cache drops cells worked out from the old preview,
    // which would otherwise be shown again for the same row numbers.
    void reset(const MarcPreview *preview, const MarcMapping *mapping)
    {
        beginResetModel();
        m_preview = preview;
        m_mapping = mapping;
        m_rows.clear();
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat table: no index has children, and there are no rows until a preview is set.
        return parent.isValid() || !m_preview ? 0 : m_preview->rowCount();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || !m_mapping ? 0 : int(m_mapping->rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Display and tooltip both give the cell's full text, so a cell cut off by its column
        // width can still be read by hovering over it.
        if (!m_preview || !index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        // A row's cells are worked out from its record once and then kept. The cache takes
        // ownership of the list, so later columns of the same row are read from it.
        QStringList *cells = m_rows.object(index.row());
        if (!cells) {
            cells = new QStringList(m_preview->cells(index.row()));
            m_rows.insert(index.row(), cells);
        }
        // A mapping column past the end of the row's cells shows as empty.
        return index.column() < cells->size() ? cells->at(index.column()) : QString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // Rows are numbered from 1 down the side; each column's top shows its mapping row's
        // caption.
        if (orientation == Qt::Vertical)
            return section + 1;
        return m_mapping && section < m_mapping->rows.size() ? m_mapping->rows.at(section).caption : QVariant();
    }

private:
    const MarcPreview *m_preview = nullptr;
    const MarcMapping *m_mapping = nullptr;
    // Mutable because data() is const but fills the cache.
    mutable QCache<int, QStringList> m_rows;
};

// The pre-cataloguing button and the 自动获取种次号 box are made only for books, so m_accession stays
// null for periodicals. The mapping is loaded last, once the model and view it is shown through
// exist.
TfrmDrMarcBase::TfrmDrMarcBase(AppContext &ctx, MarcImportKind kind, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemAdministration}, parent), m_ctx(ctx), m_kind(kind)
{
    const bool books = kind == MarcImportKind::Books;
    setWindowTitle(books ? QStringLiteral("导入图书marc数据") : QStringLiteral("导入期刊Marc数据"));
    resize(980, 620);

    auto *openButton = ui::makeButton(QStringLiteral("打开Marc数据"), this);
    openButton->setObjectName(QStringLiteral("open"));
    auto *previewButton = ui::makeButton(QStringLiteral("预览Marc数据"), this);
    previewButton->setObjectName(QStringLiteral("preview"));
    auto *importButton = ui::makeButton(QStringLiteral("导入Marc数据到数据库"), this);
    importButton->setObjectName(QStringLiteral("import"));
    auto *closeButton = ui::makeButton(QStringLiteral("关  闭"), this);
    closeButton->setObjectName(QStringLiteral("close"));
    connect(openButton, &QPushButton::clicked, this, &TfrmDrMarcBase::chooseFile);
    connect(previewButton, &QPushButton::clicked, this, &TfrmDrMarcBase::showPreview);
    connect(importButton, &QPushButton::clicked, this, &TfrmDrMarcBase::importToCatalogue);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(openButton);
    buttons->addWidget(previewButton);
    buttons->addWidget(importButton);
    if (books) {
        auto *preCatalogue = ui::makeButton(QStringLiteral("导入Marc数据到预编库"), this);
        preCatalogue->setObjectName(QStringLiteral("importPreCatalogue"));
        connect(preCatalogue, &QPushButton::clicked, this, &TfrmDrMarcBase::importToPreCatalogue);
        buttons->addWidget(preCatalogue);
    }
    buttons->addStretch();
    buttons->addWidget(closeButton);

    // All three option boxes start checked, as the MarcImportOptions defaults are.
    m_price = new QCheckBox(books ? QStringLiteral("导入书籍价格") : QStringLiteral("导入期刊价格"), this);
    m_price->setObjectName(QStringLiteral("importPrice"));
    m_price->setChecked(true);
    if (books) {
        m_accession = new QCheckBox(QStringLiteral("自动获取种次号"), this);
        m_accession->setObjectName(QStringLiteral("autoAccession"));
        m_accession->setChecked(true);
    }
    m_autoNumber = new QCheckBox(books ? QStringLiteral("书籍自动编号") : QStringLiteral("期刊自动编号"), this);
    m_autoNumber->setObjectName(QStringLiteral("autoNumber"));
    m_autoNumber->setChecked(true);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("total"));
    m_previewed = new QLabel(this);
    m_previewed->setObjectName(QStringLiteral("previewed"));

    auto *options = new QHBoxLayout;
    options->addWidget(m_price);
    if (m_accession)
        options->addWidget(m_accession);
    options->addWidget(m_autoNumber);
    options->addSpacing(24);
    options->addWidget(new QLabel(QStringLiteral("状态："), this));
    options->addWidget(m_status);
    options->addSpacing(12);
    options->addWidget(new QLabel(QStringLiteral("总记录数："), this));
    options->addWidget(m_total);
    options->addSpacing(12);
    options->addWidget(new QLabel(QStringLiteral("预览记录数："), this));
    options->addWidget(m_previewed);
    options->addStretch();

    m_model = new MarcPreviewModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("previewList"));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    m_view->verticalHeader()->setDefaultSectionSize(22);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(options);
    layout->addWidget(m_view, 1);

    m_status->setText(QStringLiteral("未打开！"));
    m_total->setText(QStringLiteral("0"));
    m_previewed->setText(QStringLiteral("0"));
    loadMapping();
}

// Members are destroyed before the QObject base deletes the child model and view, so the model's
// pointers to m_preview and m_mapping are cleared first.
TfrmDrMarcBase::~TfrmDrMarcBase()
{
    m_model->reset(nullptr, nullptr);
}

QString TfrmDrMarcBase::word() const
{
    return m_kind == MarcImportKind::Books ? QStringLiteral("书籍") : QStringLiteral("期刊");
}

// If loadMarcMapping throws, m_mapping keeps its earlier value. Either way the preview is emptied
// and the columns are redrawn from the mapping.
void TfrmDrMarcBase::loadMapping()
{
    ui::attempt(this, [&] {
        m_mapping = loadMarcMapping(m_ctx.db(), m_kind);
        if (mayOpen()) // an operator who may not import is told so once, as the window opens
            storeMarcMappingPositions(m_ctx.db(), m_ctx.op(), m_mapping);
    });
    m_preview = MarcPreview();
    showRows(&m_preview);
}

// A null preview detaches the model from any rows while the mapping's columns stay. A mapping
// width of 0 leaves the view's default column width.
void TfrmDrMarcBase::showRows(const MarcPreview *preview)
{
    m_model->reset(preview, &m_mapping);
    for (int i = 0; i < m_mapping.rows.size(); ++i) {
        if (m_mapping.rows.at(i).width > 0)
            m_view->setColumnWidth(i, m_mapping.rows.at(i).width);
    }
}

void TfrmDrMarcBase::chooseFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("打开Marc数据"), QString(),
        QStringLiteral("iso (*.iso);;MARC (*.mrc *.marc);;所有文件 (*)"));
    openFile(path);
}

// The earlier preview is cleared first, so a failed or cancelled open leaves no rows of the
// previous file on screen. An empty path, or a load that fails, resets m_file; recordCount is then
// 0 and 预览Marc数据 refuses until a file opens.
void TfrmDrMarcBase::openFile(const QString &path)
{
    m_preview = MarcPreview();
    showRows(&m_preview);
    m_previewed->setText(QStringLiteral("0"));
    if (path.isEmpty()) {
        m_file = MarcFile();
        m_total->setText(QStringLiteral("0"));
        m_status->setText(QStringLiteral("打开失败！"));
        return;
    }
    // The progress window stays up for the whole load, which ends only when MarcFile::load returns
    // or throws.
    TfrmDaoChu progress(this);
    progress.setText(QStringLiteral("系统正在为MARC数据换行......"));
    progress.showCentred();
    const bool ok = ui::attempt(this, [&] { m_file = MarcFile::load(path); });
    progress.hide();
    if (!ok) {
        m_file = MarcFile();
        m_total->setText(QStringLiteral("0"));
        m_status->setText(QStringLiteral("打开失败！"));
        return;
    }
    m_total->setText(QString::number(m_file.recordCount()));
    m_status->setText(QStringLiteral("打开成功"));
    ui::warn(QStringLiteral("Marc数据打开成功！请点击【预览Marc数据】按钮！"), this);
}

void TfrmDrMarcBase::showPreview()
{
    // Without records there is nothing to preview, which is also the state after a failed open.
    if (m_file.recordCount() == 0) {
        ui::warn(QStringLiteral("请先打开Marc数据！"), this);
        return;
    }
    TfrmDaoChu progress(this);
    progress.setText(QStringLiteral("系统正在进行数据分析预览......"));
    progress.setMaximum(m_file.recordCount());
    progress.showCentred();
    // Detaches the model before m_preview is assigned. The assignment replaces the preview the
    // model points at, and the view must not read it in between.
    showRows(nullptr);
    // The callback always returns true, so a preview cannot be stopped part way.
    m_preview = MarcPreview(m_file, m_mapping, MarcCharsetHint::Auto, [&](int done, int) {
        progress.setText(QStringLiteral("系统正在进行数据分析预览... %1").arg(done));
        progress.setPosition(done);
        return true;
    });
    progress.hide();
    showRows(&m_preview);
    // 预览记录数 counts only readable records, so it can be lower than 总记录数.
    m_previewed->setText(QString::number(m_preview.rowCount()));
}

void TfrmDrMarcBase::importToCatalogue()
{
    runImport(MarcImportTarget::Catalogue);
}

void TfrmDrMarcBase::importToPreCatalogue()
{
    runImport(MarcImportTarget::PreCatalogue);
}

void TfrmDrMarcBase::runImport(MarcImportTarget target)
{
    const bool pre = target == MarcImportTarget::PreCatalogue;
    // Checked here as well as in importMarc, so the operator is told before being asked to
    // confirm.
    if (m_preview.rowCount() == 0) {
        ui::warn(QStringLiteral("请先预览Marc数据！"), this);
        return;
    }
    if (!ui::ask(QStringLiteral("提示"),
            pre ? QStringLiteral("是否确定导入Marc数据到预编库？") : QStringLiteral("是否确定导入Marc数据到数据库？"),
            this, false, ui::MessageKind::WarningQuestion))
        return;
    MarcImportOptions options;
    options.importPrice = m_price->isChecked();
    // Periodicals have no such box, so for them 自动获取种次号 counts as off. batchSize stays 0, which
    // lets the import choose its batch size by database engine.
    options.autoAccession = m_accession && m_accession->isChecked();
    options.autoNumber = m_autoNumber->isChecked();
    options.titleColumns = m_ctx.settings().titleColumns;

    const QString caption
        = pre ? QStringLiteral("系统正在将Marc数据导入预编库") : QStringLiteral("系统正在将Marc数据导入数据库");
    TfrmDaoChu progress(this);
    progress.setCancelVisible(true);
    progress.setText(caption + QStringLiteral("......"));
    progress.setMaximum(m_preview.rowCount());
    progress.showCentred();
    MarcImportResult result;
    const bool ok = ui::attempt(this, [&] {
        // Returning false once 取消 is pressed stops the import after the batch under way is stored,
        // so the result counts the batches already committed.
        result = importMarc(m_ctx.db(), m_ctx.op(), m_preview, target, options, [&](int done, int) {
            progress.setText(caption + QStringLiteral("... %1").arg(done));
            progress.setPosition(done);
            return !progress.cancelRequested();
        });
    });
    progress.hide();
    // When importMarc throws, result is never filled and no summary is shown.
    if (ok)
        ui::info(result.message(m_kind), this);
}

} // namespace tushu::ui
