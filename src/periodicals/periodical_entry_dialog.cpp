/*
 * Runs the periodical entry dialog. buildInputs lays out an EntryForm of 期刊资料 columns beside a
 * cover panel. startAdd or startEdit fills m_record and calls start, whose caption then decides
 * whether the dialog is in add or edit mode. Values move between inputs and record only through
 * showRecord (record to inputs) and readInputs (inputs to record); columns without an input exist
 * only in m_record. The ISSN look-up, the class and publisher pickers, copying and the extended
 * catalogue change the record or the inputs, and save reads everything back, stores it, then
 * closes or starts the next issue.
 */
#include "periodical_entry_dialog.h"

#include "app_context.h"
#include "entry_form.h"
#include "book_class_picker.h"
#include "book_classes.h"
#include "camera_window.h"
#include "cover_view.h"
#include "extended_catalogue_dialog.h"
#include "messages.h"
#include "number_width_dialog.h"
#include "periodical_picker.h"
#include "pick_list_boxes.h"
#include "publisher_list.h"
#include "source_registry.h"
#include "web_result_picker.h"
#include "screen_style.h"
#include "typing_guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::periodicals;

namespace {

// isAddMode compares the window title with this caption, so these texts also act as the mode flag.
const QString kAddCaption = QStringLiteral("添加新期刊资料");
const QString kEditCaption = QStringLiteral("修改期刊资料");
const QString kNumber = QStringLiteral("期刊编号");
const QString kPicture = QStringLiteral("图片");

// The fixed choices of two drop-down lists.
const QStringList kFrequencies = {QStringLiteral("每日"), QStringLiteral("周刊"), QStringLiteral("半月刊"),
    QStringLiteral("月刊"), QStringLiteral("双月刊"), QStringLiteral("季刊"), QStringLiteral("年刊")};
const QStringList kFormats = {QStringLiteral("64开"), QStringLiteral("32开"), QStringLiteral("16开"),
    QStringLiteral("8开"), QStringLiteral("4开")};

} // namespace

// Opening the dialog is tied to two rights passed to ScreenDialog. The title set here matches
// neither caption, so isAddMode is false until startAdd runs.
TfrmAddqikan::TfrmAddqikan(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::BasicOperations, Right::SystemAdministration}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("添加修改期刊资料"));
    buildInputs();
    ui::applyInputStyle(this);
    ui::guardTypedInput(this);
    // Gives text() and setText() a record to fall back on before any start call.
    m_record = newPeriodicalRecord();
}

TfrmAddqikan::~TfrmAddqikan() = default;

void TfrmAddqikan::lookUpIssn()
{
    // A second request while a chain runs is ignored; a new request replaces the finished chain,
    // and releasing the old unique_ptr destroys it.
    if (m_issnChain && m_issnChain->isRunning())
        return;
    const QString typed = m_issn->text();
    // The trimmed ISSN is searched. The typed text, with its blanks, is what the finished handler
    // later writes into 标准ISSN.
    const QString issn = typed.trimmed();
    if (issn.isEmpty()) {
        ui::warn(QStringLiteral("请输入ISSN号！"), this);
        m_issn->setFocus();
        return;
    }
    // The national catalogue first; what it does not find goes to the backup services in turn.
    m_issnChain = std::make_unique<lookup::LookupChain>();
    // Sources are added in list order, so "nlc" is asked first. A name for which makeSource
    // returns nothing is skipped.
    for (const QString &name : QStringList {QStringLiteral("nlc")} + lookup::backupServiceNames(m_ctx.dm())) {
        if (std::unique_ptr<lookup::LookupSource> source = lookup::makeSource(m_ctx.dm(), name))
            m_issnChain->add(std::move(source));
    }
    connect(
        m_issnChain.get(), &lookup::LookupChain::finished, this, [this, typed](const lookup::ChainOutcome &outcome) {
            m_issnStatus->clear();
            if (outcome.stopped)
                return;
            if (outcome.records.isEmpty()) {
                ui::warn(QStringLiteral("没有找到匹配记录！"), this);
                return;
            }
            int chosen = 0;
            if (outcome.records.size() > 1) {
                const std::optional<int> row
                    = TfrmSelWebBook::pick(m_ctx, outcome.records, lookup::LookupKey::Issn, this);
                if (!row)
                    return;
                chosen = *row;
            }
            applyIssnRecord(outcome.records.at(chosen), typed);
        });
    // The status text is set before start, and the finished handler clears it on every outcome.
    m_issnStatus->setText(QStringLiteral("正在查找......"));
    m_issnChain->start(lookup::LookupKey::Issn, {issn});
}

bool TfrmAddqikan::isLookingUp() const
{
    return m_issnChain && m_issnChain->isRunning();
}

void TfrmAddqikan::applyIssnRecord(const lookup::LookupRecord &record, const QString &issn)
{
    setText(QStringLiteral("标准ISSN"), issn);
    // Each of these columns is overwritten with the record's value for that name, including
    // columns the user has already typed.
    for (const char *column : {"期刊名称", "出版社名", "主编信息", "出版地点", "期刊价格", "期刊页数", "期刊开本",
             "所属语种", "中图分类", "分类名称"}) {
        const QString name = QString::fromUtf8(column);
        setText(name, record.value(name));
    }
}

void TfrmAddqikan::buildInputs()
{
    // Makes a button whose objectName identifies it. Later code finds the copy button with
    // findChild by objectName, so these names must stay unique.
    auto button = [this](const QString &text, const QString &name) {
        QPushButton *b = ui::makeButton(text, this);
        b->setObjectName(name);
        return b;
    };

    // The tool panel.
    auto *tools = new QHBoxLayout;
    QPushButton *saveTool = ui::addRowButton(tools, QStringLiteral("saveTool"), QStringLiteral("保存"), this);
    QPushButton *cancelTool = ui::addRowButton(tools, QStringLiteral("cancelTool"), QStringLiteral("取消"), this);
    ui::addNumberWidthButton(tools, m_ctx, this);
    QPushButton *copyFrom = ui::addRowButton(tools, QStringLiteral("copyFrom"), QStringLiteral("复制已有期刊"), this);
    m_extended = ui::addRowButton(tools, QStringLiteral("extendedSearch"), QStringLiteral("超强版查询"), this);
    m_copyLast = new QCheckBox(QStringLiteral("复制上本信息"), this);
    m_copyLast->setObjectName(QStringLiteral("copyLast"));
    m_copyLast->setToolTip(QStringLiteral("保存后接着录入下一期：新记录带上本期的期刊信息"));
    tools->addWidget(m_copyLast);
    tools->addStretch();
    connect(saveTool, &QPushButton::clicked, this, [this] { save(); });
    connect(cancelTool, &QPushButton::clicked, this, &QDialog::reject);
    connect(copyFrom, &QPushButton::clicked, this, &TfrmAddqikan::copyFromPeriodical);
    connect(m_extended, &QPushButton::clicked, this, &TfrmAddqikan::searchExtendedCatalogue);

    // The online look-up by ISSN.
    auto *lookup = new QGroupBox(QStringLiteral("特色功能：输入ISSN号自动通过互联网查找期刊信息"), this);
    auto *lookupRow = new QHBoxLayout(lookup);
    auto *issn = new QLineEdit(lookup);
    issn->setObjectName(QStringLiteral("issnLookup"));
    QPushButton *issnSearch = button(QStringLiteral("查找"), QStringLiteral("issnSearch"));
    lookupRow->addWidget(new QLabel(QStringLiteral("ISSN号码："), lookup));
    lookupRow->addWidget(issn, 1);
    lookupRow->addWidget(issnSearch);
    m_issn = issn;
    m_issnStatus = new QLabel(lookup);
    m_issnStatus->setObjectName(QStringLiteral("issnStatus"));
    lookupRow->addWidget(m_issnStatus);
    connect(issn, &QLineEdit::returnPressed, this, &TfrmAddqikan::lookUpIssn);
    connect(issnSearch, &QPushButton::clicked, this, &TfrmAddqikan::lookUpIssn);

    // The inputs, in two columns.
    using K = FieldKind;
    // Each line gives a column name, label, input kind, grid row and column, then optional span,
    // fixed choices and a flag. The left column takes rows 0–10, the right column rows 0–8, and
    // 备注信息 spans both columns on row 11.
    m_form = new EntryForm(this,
        {
            {"期刊编号", "期刊编号：", K::Line, 0, 0, 1, {}, true},
            {"标准ISSN", "标准ISSN：", K::Line, 1, 0},
            {"期刊名称", "期刊名称：", K::Line, 2, 0, 1, {}, true},
            {"主编信息", "主编信息：", K::Line, 3, 0},
            {"期刊价格", "期刊价格：", K::Line, 4, 0},
            {"中图分类", "中图分类：", K::Line, 5, 0},
            {"分类名称", "分类名称：", K::Line, 6, 0},
            {"出版社名", "出版社名：", K::Line, 7, 0},
            {"出版地点", "出版地点：", K::Line, 8, 0},
            {"期刊刊次", "期刊刊次：", K::Line, 9, 0},
            {"总刊次数", "总刊次数：", K::Line, 10, 0},
            {"馆藏总量", "馆藏总量：", K::Count, 0, 1},
            {"馆内剩余", "馆内剩余：", K::Count, 1, 1},
            {"期刊刊期", "期刊刊期：", K::PickList, 2, 1, 1, kFrequencies},
            {"所属语种", "所属语种：", K::PickList, 3, 1},
            {"期刊开本", "期刊开本：", K::PickList, 4, 1, 1, kFormats},
            {"配送物品", "配送物品：", K::Line, 5, 1},
            {"期刊页数", "期刊页数：", K::Line, 6, 1},
            {"存放位置", "存放位置：", K::PickList, 7, 1},
            {"入库时间", "入库时间：", K::Date, 8, 1},
            {"备注信息", "备注信息：", K::Text, 11, 0, 2},
        });
    QGridLayout *grid = m_form->grid();
    for (int c : {1, 3})
        grid->setColumnStretch(c, 1);
    // Enter moves on as in the book entry, through both columns; in 中图分类 it first
    // fills 分类名称. Up and Down move along the inputs, and separately over the three
    // below the drop-down lists.
    const QStringList inputs = {"期刊编号", "标准ISSN", "期刊名称", "主编信息", "期刊价格", "中图分类", "分类名称",
        "出版社名", "出版地点", "期刊刊次", "总刊次数", "馆藏总量", "馆内剩余", "期刊刊期", "所属语种", "期刊开本",
        "配送物品", "期刊页数", "存放位置", "入库时间"};
    // Enter walks all twenty inputs in this order.
    m_form->enterFlow(inputs);
    // The first arrow group is 期刊编号 through 期刊开本 (indices 0–15). mid(16, 3) covers 配送物品, 期刊页数 and
    // 存放位置, so 入库时间 is reached by Enter but not by the arrows.
    m_form->arrowFlow(inputs.mid(0, 16));
    m_form->arrowFlow(inputs.mid(16, 3));
    m_form->onEnter(QStringLiteral("中图分类"), [this] { classEntered(); });
    m_form->onPick(QStringLiteral("存放位置"), QStringLiteral("备注信息"));

    QPushButton *autoButton = button(QStringLiteral("自动编号"), QStringLiteral("autoNumber"));
    QPushButton *classButton = button(QStringLiteral("…"), QStringLiteral("pickClass"));
    QPushButton *publisherButton = button(QStringLiteral("…"), QStringLiteral("pickPublisher"));
    // Without focus these buttons are never stops in the Tab order or the Enter flow between
    // inputs.
    for (QPushButton *b : {autoButton, classButton, publisherButton})
        b->setFocusPolicy(Qt::NoFocus);
    classButton->setFixedWidth(28);
    publisherButton->setFixedWidth(28);
    connect(autoButton, &QPushButton::clicked, this, &TfrmAddqikan::autoNumber);
    connect(classButton, &QPushButton::clicked, this, &TfrmAddqikan::pickClass);
    connect(publisherButton, &QPushButton::clicked, this, &TfrmAddqikan::pickPublisher);
    m_form->addBeside(kNumber, autoButton);
    m_form->addBeside(QStringLiteral("中图分类"), classButton);
    m_form->addBeside(QStringLiteral("出版社名"), publisherButton);

    // The dialog's eventFilter watches this input for double clicks, which start automatic
    // numbering.
    m_form->input(kNumber)->installEventFilter(this);
    // setTitle is skipped while showRecord fills the inputs from m_record, so only typed changes
    // to the title reach the record.
    connect(m_form->line(QStringLiteral("期刊名称")), &QLineEdit::textChanged, this, [this](const QString &title) {
        if (!m_filling)
            setTitle(m_record, title);
    });

    // The cover.
    auto *coverBox = new QGroupBox(QStringLiteral("封面图片"), this);
    auto *coverLayout = new QVBoxLayout(coverBox);
    m_cover = new catalogue::CoverLabel(coverBox);
    m_cover->setObjectName(QStringLiteral("封面图片"));
    m_cover->setMinimumSize(140, 180);
    // Clicking the cover shows the picture that CoverLabel currently holds.
    connect(m_cover, &catalogue::CoverLabel::clicked, this,
        [this] { catalogue::showCoverPicture(m_cover->picture(), this); });
    QPushButton *choose = button(QStringLiteral("选择图片"), QStringLiteral("choosePicture"));
    QPushButton *drop = button(QStringLiteral("取消图片"), QStringLiteral("clearPicture"));
    QPushButton *camera = button(QStringLiteral("视频照相"), QStringLiteral("camera"));
    connect(camera, &QPushButton::clicked, this, &TfrmAddqikan::openCamera);
    connect(choose, &QPushButton::clicked, this, &TfrmAddqikan::choosePicture);
    connect(drop, &QPushButton::clicked, this, &TfrmAddqikan::clearPicture);
    coverLayout->addWidget(m_cover, 1);
    for (QPushButton *b : {choose, drop, camera})
        coverLayout->addWidget(b);

    auto *middle = new QHBoxLayout;
    // The grid from EntryForm is added to this row; the cover box sits at its right and does not
    // stretch.
    middle->addLayout(grid, 1);
    middle->addWidget(coverBox);

    auto *bottom = new QHBoxLayout;
    QPushButton *saveButton = button(QStringLiteral("保存信息(&S)"), QStringLiteral("save"));
    QPushButton *cancelButton = button(QStringLiteral("取消退出(&C)"), QStringLiteral("cancel"));
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addStretch();
    bottom->addWidget(saveButton);
    bottom->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(lookup);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    resize(820, 560);
}

bool TfrmAddqikan::eventFilter(QObject *watched, QEvent *event)
{
    // The double click is consumed and not passed on, so the line edit does not also handle it;
    // other events go to the base filter.
    if (watched == m_form->input(kNumber) && event->type() == QEvent::MouseButtonDblClick) {
        autoNumber();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QWidget *TfrmAddqikan::input(const QString &column) const
{
    return m_form->input(column);
}

QString TfrmAddqikan::text(const QString &column) const
{
    const QWidget *w = m_form->input(column);
    // A column with no input widget (for example 图片) is read from m_record instead.
    return w ? ui::inputText(w) : m_record.text(column);
}

void TfrmAddqikan::setText(const QString &column, const QString &value)
{
    // When setInputText reports false, such as for a column without an input, the value is stored
    // in the record instead.
    if (!ui::setInputText(m_form->input(column), value))
        m_record.values.insert(column, value);
}

bool TfrmAddqikan::isAddMode() const
{
    return windowTitle() == kAddCaption;
}

void TfrmAddqikan::start(const QString &caption)
{
    setWindowTitle(caption);
    // Each start clears the saved flag and any proposed number, so neither carries over from an
    // earlier add or edit.
    m_saved = false;
    m_proposedNumber.clear();
    // The extended catalogue button is shown only when the data module reports that catalogue as
    // on.
    m_extended->setVisible(m_ctx.dm().extendedCatalogueOn());
    for (const QString &list : {QStringLiteral("所属语种"), QStringLiteral("存放位置")}) {
        auto *combo = qobject_cast<QComboBox *>(m_form->input(list));
        // The two pick lists are refilled on every start. A failure is shown through attempt and
        // leaves that list as it was.
        ui::attempt(this, [&] { fillPickList(combo, m_ctx.db(), list); });
    }
    // In one-to-one mode a record is one copy: its counts are not typed.
    const bool counted = !m_ctx.settings().isOneToOne();
    // In one-to-one mode both count inputs become read-only but still show the record's values.
    for (const char *c : {"馆藏总量", "馆内剩余"})
        qobject_cast<QLineEdit *>(m_form->input(QString::fromUtf8(c)))->setReadOnly(!counted);
    m_copyLast->setChecked(false);
    // showRecord comes last, after the pick lists are filled and read-only is set, so the record's
    // values land in the prepared inputs.
    showRecord();
}

void TfrmAddqikan::startAdd()
{
    m_record = newPeriodicalRecord();
    start(kAddCaption);
}

bool TfrmAddqikan::startEdit(qint64 id)
{
    // attempt returns false when loading throws. start then never runs, and m_record and the mode
    // stay as they were.
    return ui::attempt(this, [&] {
        m_record = loadPeriodicalRecord(m_ctx.db(), id);
        start(kEditCaption);
    });
}

void TfrmAddqikan::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus is moved after the base showEvent, when the dialog is visible, so the number input
    // takes focus each time the dialog opens.
    focus(kNumber);
}

void TfrmAddqikan::showRecord()
{
    m_filling = true;
    for (const QString &column : periodicalEntryColumns()) {
        const QVariant v = m_record.values.value(column);
        if (auto *d = qobject_cast<QDateEdit *>(m_form->input(column)))
            d->setDate(v.toDate().isValid() ? v.toDate() : QDate::currentDate());
        else
            setText(column, v.toString());
    }
    m_filling = false;
    // A cover picked but not yet saved (newCover) takes precedence over the file named in 图片 under
    // the bookpic folder.
    QByteArray cover = m_record.newCover;
    if (cover.isEmpty())
        cover = periodicalCover(m_ctx.dm().library().path(QStringLiteral("bookpic")), m_record.text(kPicture));
    showCover(cover);
}

void TfrmAddqikan::showCover(const QByteArray &bytes)
{
    // The label is hidden when setPicture rejects the bytes, as happens with an empty cover.
    m_cover->setVisible(m_cover->setPicture(bytes));
}

void TfrmAddqikan::readInputs()
{
    // Every entry column is written back, so m_record holds the typed state before anything copies
    // into it or saves it.
    for (const QString &column : periodicalEntryColumns()) {
        if (auto *d = qobject_cast<QDateEdit *>(m_form->input(column)))
            m_record.values.insert(column, d->date());
        else
            m_record.values.insert(column, text(column));
    }
    // The record's title is set again from the input; during filling the textChanged handler skips
    // this step.
    setTitle(m_record, text(QStringLiteral("期刊名称")));
}

void TfrmAddqikan::focus(const QString &column)
{
    ui::focusInput(this, column);
}

void TfrmAddqikan::autoNumber()
{
    ui::attempt(this, [this] {
        // The proposed number is remembered so save can tell whether the user kept it. If
        // proposing throws, attempt shows the error and the number input is left unchanged.
        m_proposedNumber = proposePeriodicalNumber(m_ctx.db());
        setText(kNumber, m_proposedNumber);
    });
}

void TfrmAddqikan::pickClass()
{
    if (const std::optional<ClassNode> c = Tfrmbooktypesl::pick(m_ctx, this)) {
        // The picker gives code and name as stored, never split from the node's text.
        setText(QStringLiteral("中图分类"), c->code);
        setText(QStringLiteral("分类名称"), c->name);
        // Focus moves on only when a class was chosen; a cancelled picker leaves focus where it
        // was.
        focus(QStringLiteral("出版社名"));
    }
}

void TfrmAddqikan::classEntered()
{
    const QString code = text(QStringLiteral("中图分类")).trimmed();
    if (code.isEmpty()) {
        // An empty code opens the class tree and returns, so focus follows the picker's own rule.
        pickClass();
        return;
    }
    ui::attempt(this, [&] {
        // A code that lookupClassCode does not find stays as typed, and 分类名称 keeps its old value.
        if (const std::optional<catalogue::ClassEntry> c = catalogue::lookupClassCode(m_ctx.db(), code)) {
            setText(QStringLiteral("中图分类"), c->code);
            setText(QStringLiteral("分类名称"), c->name);
        }
    });
    // Focus moves to 分类名称 whether or not the code was found.
    focus(QStringLiteral("分类名称"));
}

void TfrmAddqikan::pickPublisher()
{
    // The publisher's name and place both overwrite the inputs; focus moves on only after a
    // choice.
    if (const std::optional<catalogue::Publisher> p = Tfrmchubanshe::pick(m_ctx, this)) {
        setText(QStringLiteral("出版社名"), p->name);
        setText(QStringLiteral("出版地点"), p->place);
        focus(QStringLiteral("期刊刊次"));
    }
}

void TfrmAddqikan::choosePicture()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"),
        m_ctx.dm().library().path(QStringLiteral("bookpic")), QStringLiteral("图片 (*.jpg *.jpeg *.png *.bmp *.gif)"));
    // A cancelled file dialog returns an empty path and changes nothing.
    if (!file.isEmpty())
        setPictureFile(file);
}

bool TfrmAddqikan::setPictureFile(const QString &path)
{
    // The file is converted to JPEG first. An unreadable file gives empty bytes, and setPicture
    // refuses those with its warning.
    return setPicture(catalogue::pictureFileAsJpeg(path));
}

void TfrmAddqikan::openCamera()
{
    // The camera receives this dialog's purpose, a way to read the current number, a way to return
    // focus to the number input, and a snapshot handler.
    TfrmZhaoxiang::openFor(m_ctx, this,
        {TfrmZhaoxiang::Purpose::Periodical, [this] { return text(kNumber); }, [this] { focus(kNumber); },
            [this](const devices::Snapshot &snapshot) {
                // The snapshot's file name replaces 图片 only when its picture was accepted.
                if (setPicture(snapshot.jpeg))
                    m_record.values.insert(kPicture, snapshot.fileName);
            }});
}

bool TfrmAddqikan::setPicture(const QByteArray &jpeg)
{
    // Both an empty buffer and bytes the label cannot show are refused with the same warning, and
    // the record's pending cover stays as it was.
    if (jpeg.isEmpty() || !m_cover->setPicture(jpeg)) {
        ui::warn(QStringLiteral("照片格式不对！"), this);
        return false;
    }
    // The bytes are held in newCover until save; 图片 is left alone here.
    m_record.newCover = jpeg;
    m_cover->setVisible(true);
    return true;
}

void TfrmAddqikan::clearPicture()
{
    m_record.newCover.clear();
    // Both the pending bytes and the 图片 name are cleared, so showRecord finds no cover to show.
    m_record.values.insert(kPicture, QString());
    showCover({});
}

void TfrmAddqikan::copyFromPeriodical()
{
    if (const std::optional<QString> number
        = TfrmSelQikanLd::pick(m_ctx, findChild<QWidget *>(QStringLiteral("copyFrom"))))
        copyFromNumber(*number);
}

bool TfrmAddqikan::copyFromNumber(const QString &number)
{
    return ui::attempt(this, [&] {
        const std::optional<qint64> id = periodicalIdByNumber(m_ctx.db(), number);
        if (!id)
            throw Error(QStringLiteral("没有找到此期刊！"));
        const PeriodicalRecord from = loadPeriodicalRecord(m_ctx.db(), *id);
        // The typed inputs are read back first, because showRecord repaints every input from
        // m_record and would otherwise drop them.
        readInputs();
        // Only the fields copyBibliographic copies change; the record's ID and other values stay
        // as read.
        copyBibliographic(from, m_record);
        showRecord();
    });
}

void TfrmAddqikan::searchExtendedCatalogue()
{
    Database *catalogue = m_ctx.dm().extendedCatalogue();
    if (!catalogue) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), QStringLiteral("超强版数据库连接错误！"), this);
        return;
    }
    // The search dialog is created once with this dialog as parent and reused on later clicks. A
    // missing catalogue connection stops earlier with an error message.
    if (!m_extendedSearch)
        m_extendedSearch = new TfrmFindCqbQikan(*catalogue, this);
    m_extendedSearch->exec();
    if (m_extendedSearch->chosenRow())
        applyExtendedRow(*m_extendedSearch->chosenRow());
}

void TfrmAddqikan::applyExtendedRow(const QHash<QString, QVariant> &row)
{
    // The same read, copy, show order as copyFromNumber, so typed values the row does not cover
    // survive.
    readInputs();
    copyExtendedRow(row, m_record);
    showRecord();
}

bool TfrmAddqikan::save()
{
    readInputs();
    const bool add = isAddMode();
    // The number counts as automatic only in add mode and only when the trimmed input still equals
    // the proposed number. For example, proposed "A12" left as "A12" gives true, while "A13" typed
    // over it gives false.
    const bool autoNumbered = add && !m_proposedNumber.isEmpty() && text(kNumber).trimmed() == m_proposedNumber;
    PeriodicalSaveResult result;
    const bool ok = ui::attempt(this, [&] {
        result = savePeriodical(m_ctx.db(), m_ctx.op(), m_ctx.settings().isOneToOne(), m_record, autoNumbered,
            m_ctx.dm().library().path(QStringLiteral("bookpic")));
    });
    // A refused save leaves the dialog open with the typed state already read into m_record.
    if (!ok)
        return false;
    m_saved = true;
    ui::setTypedInput(this, false);
    emit periodicalSaved(m_record.id);
    // A cover-file problem is reported as a warning only; the record itself is already stored.
    if (!result.coverFileError.isEmpty())
        ui::warn(result.coverFileError, this);
    if (!add) {
        ui::info(QStringLiteral("修改成功！"), this);
        accept();
        return true;
    }
    // An automatic number that savePeriodical changed is reported with both numbers, for example
    // 【A12】 taken and saved as 【A13】.
    if (autoNumbered && result.number != m_proposedNumber)
        ui::info(QStringLiteral("保存成功！期刊编号【%1】已被占用，本期刊保存为【%2】！")
                     .arg(m_proposedNumber, result.number),
            this);
    else
        ui::info(QStringLiteral("保存成功！"), this);
    if (!m_copyLast->isChecked()) {
        accept();
        return true;
    }
    // The next issue of the same periodical: its data stays, with the next number when
    // this one was numbered automatically.
    const PeriodicalRecord last = m_record;
    m_record = newPeriodicalRecord();
    copyBibliographic(last, m_record);
    m_proposedNumber.clear();
    showRecord();
    // A new number is proposed only when the last one was automatic; a typed number leaves 期刊编号 as
    // showRecord filled it. The dialog stays open in add mode for the next issue.
    if (autoNumbered)
        autoNumber();
    focus(kNumber);
    return true;
}

} // namespace tushu::ui
