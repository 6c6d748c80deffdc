/*
 * A dialog for importing spreadsheet rows: the librarian opens a file, picks one of the tables,
 * sees which column fills which field, previews the rows and imports them. The flow is chooseFile
 * → openFile, which reads the sheet off the GUI thread and calls showMapping. chooseTable redraws
 * the mapping for the chosen table, and showPreview fills the grid. importToDatabase makes a
 * check-only pass through run() and then a writing pass. m_sheet and m_open hold the open file for
 * all of these, and showEvent resets them on every showing.
 */
#include "sheet_import_dialog.h"

#include "app_context.h"
#include "export_progress.h"
#include "messages.h"
#include "screen_style.h"

#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

namespace tushu::ui {

namespace {

// A label owned by parent, with its own font made bold.
QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

// ScreenDialog is given the 系统管理 right the import needs; every widget gets an object name so it
// can be found by name.
TfrmDr::TfrmDr(AppContext &ctx, QWidget *parent) : ScreenDialog(ctx, {Right::SystemAdministration}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("数据导入"));
    resize(1000, 680);

    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("path"));
    m_path->setReadOnly(true);
    auto *openButton = ui::makeButton(QStringLiteral("打开Excel文件"), this);
    openButton->setObjectName(QStringLiteral("open"));
    m_table = new QComboBox(this);
    m_table->setObjectName(QStringLiteral("table"));
    // The item text is the table name and its data is the SheetTarget as an int, which target()
    // converts back.
    for (const SheetTarget t : sheetTargets())
        m_table->addItem(sheetTargetTable(t), int(t));
    // Starts with no table chosen; this runs before the signal is connected, so chooseTable is not
    // called here.
    m_table->setCurrentIndex(-1);
    auto *previewButton = ui::makeButton(QStringLiteral("预览Excel数据"), this);
    previewButton->setObjectName(QStringLiteral("preview"));
    auto *importButton = ui::makeButton(QStringLiteral("导入到数据库"), this);
    importButton->setObjectName(QStringLiteral("import"));
    auto *closeButton = ui::makeButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("close"));
    connect(openButton, &QPushButton::clicked, this, &TfrmDr::chooseFile);
    connect(m_table, &QComboBox::currentIndexChanged, this, &TfrmDr::chooseTable);
    connect(previewButton, &QPushButton::clicked, this, &TfrmDr::showPreview);
    connect(importButton, &QPushButton::clicked, this, &TfrmDr::importToDatabase);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("要打开的Excel源文件："), this));
    fileRow->addWidget(m_path, 1);
    fileRow->addWidget(openButton);
    auto *tableRow = new QHBoxLayout;
    tableRow->addWidget(new QLabel(QStringLiteral("要导入的数据库表："), this));
    tableRow->addWidget(m_table);
    tableRow->addWidget(previewButton);
    tableRow->addWidget(importButton);
    tableRow->addStretch();
    tableRow->addWidget(closeButton);

    m_columns = new QListWidget(this);
    m_columns->setObjectName(QStringLiteral("columnNames"));
    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("fieldNames"));
    auto *lists = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(boldLabel(QStringLiteral("打开的Excel文件列名"), this));
    left->addWidget(m_columns);
    auto *right = new QVBoxLayout;
    right->addWidget(boldLabel(QStringLiteral("要导入的数据表字段名"), this));
    right->addWidget(m_fields);
    lists->addLayout(left);
    lists->addLayout(right);
    auto *listsBox = new QWidget(this);
    listsBox->setLayout(lists);

    m_preview = new QTableWidget(this);
    m_preview->setObjectName(QStringLiteral("previewGrid"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setAlternatingRowColors(true);
    m_preview->verticalHeader()->setDefaultSectionSize(22);
    m_previewCount = new QLabel(this);
    m_previewCount->setObjectName(QStringLiteral("previewCount"));
    auto *previewBox = new QWidget(this);
    auto *previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(m_previewCount);
    previewLayout->addWidget(m_preview);

    m_problems = new QTableWidget(0, 4, this);
    m_problems->setObjectName(QStringLiteral("problemList"));
    m_problems->setHorizontalHeaderLabels(
        {QStringLiteral("行"), QStringLiteral("列"), QStringLiteral("值"), QStringLiteral("问题")});
    m_problems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_problems->verticalHeader()->hide();
    m_problems->horizontalHeader()->setStretchLastSection(true);
    m_problems->setColumnWidth(0, 60);
    m_problems->setColumnWidth(1, 120);
    m_problems->setColumnWidth(2, 220);
    m_problemCount = new QLabel(this);
    m_problemCount->setObjectName(QStringLiteral("problemCount"));
    auto *problemBox = new QWidget(this);
    auto *problemLayout = new QVBoxLayout(problemBox);
    problemLayout->setContentsMargins(0, 0, 0, 0);
    problemLayout->addWidget(m_problemCount);
    problemLayout->addWidget(m_problems);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(listsBox);
    splitter->addWidget(previewBox);
    splitter->addWidget(problemBox);
    // The preview pane gets twice the stretch of the others when the splitter grows.
    splitter->setStretchFactor(1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addLayout(tableRow);
    layout->addWidget(splitter, 1);
}

void TfrmDr::showEvent(QShowEvent *event)
{
    // Each showing starts afresh: no file, no table.
    m_sheet = Sheet();
    m_open = false;
    m_path->clear();
    m_columns->clear();
    m_fields->clear();
    m_preview->clear();
    m_preview->setRowCount(0);
    m_preview->setColumnCount(0);
    m_previewCount->clear();
    showProblems({});
    // When a table was chosen, moving back to -1 emits currentIndexChanged, so chooseTable redraws
    // the lists from the now empty sheet.
    m_table->setCurrentIndex(-1);
    ScreenDialog::showEvent(event);
}

std::optional<SheetTarget> TfrmDr::target() const
{
    // Index -1 means nothing is chosen; otherwise the item's data holds the SheetTarget.
    if (m_table->currentIndex() < 0)
        return std::nullopt;
    return SheetTarget(m_table->currentData().toInt());
}

namespace {

// Reads the file on a worker thread while the window keeps painting and its timers run (a
// large workbook takes seconds, a damaged .xls its reader's whole time limit); the librarian's
// clicks and keys wait until the file is read.
Sheet readSheetInBackground(const QString &path)
{
    Sheet sheet;
    std::exception_ptr failure;
    QEventLoop loop;
    // The lambda writes sheet and failure by reference; both are read only after wait() below,
    // once the thread has ended.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            sheet = readSheetFile(path);
        } catch (...) {
            // An exception cannot cross threads, so it is kept here and rethrown on the calling
            // thread, where ui::attempt reports it.
            failure = std::current_exception();
        }
    }));
    // Queued, so quit is posted to this thread's queue and processed once exec runs; a read that
    // finishes before exec starts still ends the loop.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    // Painting and timers run, but clicks and keys wait in the queue until the loop ends.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
    return sheet;
}

} // namespace

void TfrmDr::chooseFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("打开Excel文件"), QString(),
        QStringLiteral("Excel (*.xlsx *.xls *.XLSX *.XLS);;CSV (*.csv *.CSV)"));
    // A cancelled file dialog gives an empty path, which openFile ignores.
    openFile(path);
}

void TfrmDr::openFile(const QString &path)
{
    if (path.isEmpty())
        return;
    // The old lists, preview and problems are cleared before reading; a failed read returns early
    // and leaves m_sheet, m_open and the path text as they were.
    m_columns->clear();
    m_preview->clear();
    m_preview->setRowCount(0);
    m_preview->setColumnCount(0);
    m_previewCount->clear();
    showProblems({});
    Sheet sheet;
    TfrmDaoChu progress(this);
    progress.setText(QStringLiteral("系统正在打开Excel文件......"));
    progress.showCentred();
    const bool ok = ui::attempt(this, [&] { sheet = readSheetInBackground(path); });
    progress.hide();
    if (!ok)
        return;
    m_sheet = std::move(sheet);
    m_open = true;
    m_path->setText(path);
    const QStringList header = m_sheet.header();
    // Only the header goes into the grid here; showPreview fills in the rows.
    m_preview->setColumnCount(int(header.size()));
    m_preview->setHorizontalHeaderLabels(header);
    for (int c = 0; c < header.size(); ++c)
        m_preview->setColumnWidth(c, 100);
    // Draws the mapping of the new header against the table already chosen, if any.
    showMapping();
}

void TfrmDr::chooseTable(int)
{
    // The choice itself is read by target(); the lists follow it.
    showProblems({});
    showMapping();
}

// The column names with the field each fills or why it is ignored, and the table's
// fields with those that receive a column ticked.
void TfrmDr::showMapping()
{
    m_columns->clear();
    m_fields->clear();
    const QStringList header = m_sheet.header();
    const std::optional<SheetTarget> t = target();
    SheetMapping mapping;
    if (t) {
        ui::attempt(this, [&] { mapping = mapSheetColumns(m_ctx.db(), *t, header); });
        for (int f = 0; f < mapping.fields.size(); ++f) {
            auto *item = new QListWidgetItem(mapping.fields.at(f), m_fields);
            // A field is ticked when some column maps to its position in fields.
            const bool filled = mapping.fieldOfColumn.contains(f);
            item->setCheckState(filled ? Qt::Checked : Qt::Unchecked);
            // Removing the user-checkable flag keeps the box visible but stops the librarian from
            // toggling it.
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        }
    }
    for (int c = 0; c < header.size(); ++c) {
        QString text = header.at(c);
        bool ignored = false;
        // When mapSheetColumns fails, ui::attempt has reported the error and mapping stays empty,
        // so the columns are listed without targets.
        if (t && c < mapping.fieldOfColumn.size()) {
            const int f = mapping.fieldOfColumn.at(c);
            if (f >= 0) {
                text += QStringLiteral("  →  ") + mapping.fields.at(f);
            } else {
                text += QStringLiteral("  （忽略：%1）").arg(mapping.ignoredReasons.at(c));
                ignored = true;
            }
        }
        auto *item = new QListWidgetItem(text, m_columns);
        if (ignored)
            item->setForeground(QColor(128, 128, 128));
    }
}

void TfrmDr::showPreview()
{
    if (!m_open) {
        ui::warn(QStringLiteral("请先打开Excel文件！"), this);
        m_path->setFocus();
        return;
    }
    // Sheet row 0 is the header. With 5 sheet rows, 4 data rows are shown if kPreviewRows allows.
    // A header-only sheet gives 0, and an empty one gives -1, which the qMax calls below turn into
    // 0 rows and a maximum of 1.
    const int rows = qMin(m_sheet.rowCount() - 1, kPreviewRows);
    TfrmDaoChu progress(this);
    progress.setText(QStringLiteral("系统正在预览Excel数据......"));
    progress.setMaximum(qMax(rows, 1));
    progress.showCentred();
    m_preview->setRowCount(qMax(rows, 0));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < m_sheet.columnCount; ++c)
            m_preview->setItem(r, c, new QTableWidgetItem(m_sheet.cell(r + 1, c)));
        // The progress text and bar are updated only every 50 rows.
        if (r % 50 == 0) {
            progress.setText(QStringLiteral("系统正在预览Excel数据... %1").arg(r + 2));
            progress.setPosition(r);
        }
    }
    QStringList numbers;
    for (int r = 0; r < rows; ++r)
        numbers << QString::number(r + 2); // the sheet's own row numbers
    m_preview->setVerticalHeaderLabels(numbers);
    progress.hide();
    const int dataRows = qMax(m_sheet.rowCount() - 1, 0);
    // The count says how much was left out when the sheet has more data rows than the preview
    // shows.
    m_previewCount->setText(rows < dataRows ? QStringLiteral("共%1行数据，预览前%2行").arg(dataRows).arg(rows)
                                            : QStringLiteral("共%1行数据").arg(dataRows));
}

// Replaces the whole table; an empty list clears it and resets the count label to its bare
// caption.
void TfrmDr::showProblems(const QList<SheetProblem> &problems)
{
    m_problems->setRowCount(int(problems.size()));
    for (int i = 0; i < problems.size(); ++i) {
        const SheetProblem &p = problems.at(i);
        m_problems->setItem(i, 0, new QTableWidgetItem(QString::number(p.row)));
        m_problems->setItem(i, 1, new QTableWidgetItem(p.column));
        m_problems->setItem(i, 2, new QTableWidgetItem(p.value));
        m_problems->setItem(i, 3, new QTableWidgetItem(p.reason));
    }
    m_problemCount->setText(
        problems.isEmpty() ? QStringLiteral("问题列表") : QStringLiteral("问题列表：%1处").arg(problems.size()));
}

bool TfrmDr::run(SheetImportMode mode, const QString &caption, SheetImportResult &result)
{
    TfrmDaoChu progress(this);
    progress.setCancelVisible(true);
    progress.setText(caption + QStringLiteral("......"));
    // A first maximum from the sheet's data rows; the callback replaces it with each stage's own
    // total.
    progress.setMaximum(qMax(m_sheet.rowCount() - 1, 1));
    progress.showCentred();
    const bool ok = ui::attempt(this, [&] {
        result
            = importSheet(m_ctx.db(), m_ctx.op(), m_sheet, *target(), mode, [&](SheetStage stage, int done, int total) {
                  progress.setMaximum(qMax(total, 1));
                  progress.setText(sheetProgressText(caption, stage, done, total));
                  progress.setPosition(done);
                  // Returning false when cancel is pressed makes importSheet stop and write
                  // nothing.
                  return !progress.cancelRequested();
              });
    });
    progress.hide();
    // False when ui::attempt caught an error; result is then left as the caller passed it.
    return ok;
}

// Checks the whole sheet first. If there are problems but some good rows, it asks before writing
// only those. Example: 10 rows, 8 good and 3 problems asks about 8 records; writing in
// GoodRowsOnly mode then gives imported 8 and skipped 2.
void TfrmDr::importToDatabase()
{
    if (!m_open) {
        ui::warn(QStringLiteral("请先打开Excel文件！"), this);
        m_path->setFocus();
        return;
    }
    if (!target()) {
        ui::warn(QStringLiteral("请选择要导入的数据表！"), this);
        m_table->setFocus();
        return;
    }
    SheetImportResult check;
    // An error or a cancel during checking ends here, before any problems are shown.
    if (!run(SheetImportMode::CheckOnly, QStringLiteral("系统正在检查Excel数据"), check) || check.cancelled)
        return;
    showProblems(check.problems);
    SheetImportMode mode = SheetImportMode::AllOrNothing;
    if (!check.problems.isEmpty()) {
        if (check.goodRows == 0) {
            ui::warn(
                QStringLiteral("发现%1处问题（见问题列表），没有可以导入的记录！").arg(check.problems.size()), this);
            return;
        }
        // The false argument is passed with the question; only a yes goes on to write the good
        // rows.
        if (!ui::ask(QStringLiteral("提示"),
                QStringLiteral("发现%1处问题（见问题列表）：共%2条记录，其中%3条没有问题。\n"
                               "是否只导入没有问题的%3条记录？")
                    .arg(check.problems.size())
                    .arg(check.rows)
                    .arg(check.goodRows),
                this, false, MessageKind::WarningQuestion))
            return;
        mode = SheetImportMode::GoodRowsOnly;
    }
    SheetImportResult result;
    // The writing pass checks every row again, so its problems replace those of the check.
    if (!run(mode, QStringLiteral("系统正在导入到数据库"), result))
        return;
    showProblems(result.problems);
    // The plain info box appears only when every data row went in; any skipped or cancelled import
    // is reported as a warning.
    if (result.imported == result.rows && !result.cancelled)
        ui::info(result.message(), this);
    else
        ui::warn(result.message(), this);
}

} // namespace tushu::ui
