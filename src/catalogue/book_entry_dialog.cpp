/*
 * The dialog to add or edit one book record. Its inputs come from kInputs through an EntryForm,
 * while m_record holds the whole BookRecord, including values without an input such as 拼音 and the
 * cover. showRecord copies the record into the inputs and readInputs copies them back. startAdd or
 * startEdit sets the window title, which is also the mode. Enter on key inputs runs look-ups of
 * publishers, classes and existing books. save() hands the record and the copy plan to saveBook,
 * then in add mode offers the next record through nextRecord.
 */
#include "book_entry_dialog.h"

#include "app_context.h"
#include "entry_form.h"
#include "book_lookup_group.h"
#include "book_rules.h"
#include "book_class_picker.h"
#include "camera_window.h"
#include "book_classes.h"
#include "publisher_list.h"
#include "cover_view.h"
#include "dates.h"
#include "messages.h"
#include "pick_list_boxes.h"
#include "pinyin.h"
#include "publishers.h"
#include "screen_style.h"
#include "typing_guard.h"
#include "book_picker.h"
#include "book_search_picker.h"
#include "number_width_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::catalogue;

namespace {

// The captions double as the mode: isAddMode compares the window title with kAddCaption, so the
// two texts must stay different.
const QString kAddCaption = QStringLiteral("添加新书籍资料");
const QString kEditCaption = QStringLiteral("修改书籍资料");

using K = FieldKind;

// The inputs in three columns, the summary and remarks across the width below them.
const QList<FieldDef> kInputs = {
    {"书籍编号", "书籍编号：", K::Line, 0, 0, 1, {}, true},
    {"标准ISBN", "标准ISBN：", K::Line, 1, 0, 1, {}, true},
    {"书籍名称", "书籍名称：", K::Line, 2, 0, 1, {}, true},
    {"当前本数", "分卷册号：", K::Line, 3, 0},
    {"出版社名", "出版社名：", K::Line, 4, 0},
    {"作者信息", "作者信息：", K::Line, 5, 0},
    {"出版地点", "出版地点：", K::Line, 6, 0},
    {"书籍价格", "书籍价格：", K::Line, 7, 0},
    {"书籍页码", "书籍页码：", K::Line, 8, 0},
    {"出版日期", "出版日期：", K::Line, 9, 0},
    {"中图分类", "分 类 号：", K::Line, 0, 1},
    {"分类名称", "分类名称：", K::Line, 1, 1},
    {"种次号", "种 次 号：", K::Line, 2, 1},
    {"索书号", "索 书 号：", K::Line, 3, 1},
    {"密级", "密    级：", K::PickList, 4, 1},
    {"存放位置", "存放位置：", K::PickList, 5, 1},
    {"馆藏地", "馆 藏 地：", K::PickList, 6, 1},
    {"藏书总量", "藏书总量：", K::Count, 7, 1},
    {"馆内剩余", "馆内剩余：", K::Count, 8, 1},
    {"入库时间", "入库时间：", K::Date, 9, 1},
    {"书籍开本", "书籍开本：", K::PickList, 0, 2},
    {"所属语种", "所属语种：", K::PickList, 1, 2},
    {"印刷版面", "印刷版面：", K::PickList, 2, 2},
    {"配送物品", "配送物品：", K::Line, 3, 2},
    {"书籍版次", "书籍版次：", K::Line, 4, 2},
    {"所属丛书", "所属丛书：", K::Line, 5, 2},
    {"内容简介", "内容简介：", K::Text, 10, 0, 2, {}, false, 0, 64},
    {"备注信息", "备注信息：", K::Text, 10, 2, 1, {}, false, 0, 64},
};

// The way of Enter and the arrows: down the first column, down the third, down the second.
const QStringList kFlow = {"书籍编号", "标准ISBN", "书籍名称", "当前本数", "出版社名", "作者信息", "出版地点",
    "书籍价格", "书籍页码", "出版日期", "书籍开本", "所属语种", "配送物品", "书籍版次", "印刷版面", "所属丛书",
    "藏书总量", "馆内剩余", "密级", "中图分类", "分类名称", "种次号", "索书号", "存放位置", "馆藏地", "内容简介"};

} // namespace

TfrmAddBook::TfrmAddBook(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::BasicOperations, Right::SystemAdministration}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("添加修改书籍资料"));
    buildInputs();
    buildNavigation();
    ui::applyInputStyle(this);
    ui::guardTypedInput(this);
    // A fresh record exists before any start, so text() and the title's textChanged handler always
    // have a record to read and write.
    m_record = newBookRecord();
}

void TfrmAddBook::buildInputs()
{
    m_form = new EntryForm(this, kInputs);
    QGridLayout *grid = m_form->grid();
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(5);
    // The helper buttons take no focus, so Tab and the Enter flow never stop on them; they are
    // used with the mouse.
    auto small = [this](const QString &text, const QString &name) {
        QPushButton *b = ui::makeButton(text, this);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };

    QPushButton *autoButton = small(QStringLiteral("自动编号"), QStringLiteral("autoNumber"));
    QPushButton *publisherButton = small(QStringLiteral("…"), QStringLiteral("pickPublisher"));
    publisherButton->setFixedWidth(28);
    QPushButton *classButton = small(QStringLiteral("…"), QStringLiteral("pickClass"));
    classButton->setFixedWidth(28);
    auto *accessionHint = new QLabel(QStringLiteral("回车修改"), this);
    accessionHint->setStyleSheet(QStringLiteral("color: gray"));
    connect(autoButton, &QPushButton::clicked, this, &TfrmAddBook::autoNumber);
    connect(publisherButton, &QPushButton::clicked, this, &TfrmAddBook::pickPublisher);
    connect(classButton, &QPushButton::clicked, this, &TfrmAddBook::pickClass);

    m_form->addBeside(QStringLiteral("书籍编号"), autoButton);
    m_form->addBeside(QStringLiteral("出版社名"), publisherButton);
    m_form->addBeside(QStringLiteral("中图分类"), classButton);
    m_form->addBeside(QStringLiteral("种次号"), accessionHint);

    // The cover, under the third column.
    m_cover = new CoverLabel(this);
    m_cover->setObjectName(QStringLiteral("封面图片"));
    m_cover->setToolTip(QStringLiteral("封面图片"));
    m_cover->setMinimumSize(100, 80);
    connect(m_cover, &CoverLabel::clicked, this, [this] { showCoverPicture(m_cover->picture(), this); });
    auto *coverButtons = new QHBoxLayout;
    QPushButton *choose = small(QStringLiteral("选择图片"), QStringLiteral("choosePicture"));
    QPushButton *drop = small(QStringLiteral("取消图片"), QStringLiteral("clearPicture"));
    QPushButton *enlarge = small(QStringLiteral("放大图片"), QStringLiteral("enlargePicture"));
    QPushButton *camera = small(QStringLiteral("视频照相"), QStringLiteral("camera"));
    connect(camera, &QPushButton::clicked, this, &TfrmAddBook::openCamera);
    connect(choose, &QPushButton::clicked, this, &TfrmAddBook::choosePicture);
    connect(drop, &QPushButton::clicked, this, &TfrmAddBook::clearPicture);
    connect(enlarge, &QPushButton::clicked, this, [this] { showCoverPicture(m_cover->picture(), this); });
    coverButtons->addWidget(choose);
    coverButtons->addWidget(drop);
    coverButtons->addWidget(enlarge);
    coverButtons->addWidget(camera);
    auto *coverBox = new QVBoxLayout;
    coverBox->addWidget(m_cover, 1);
    coverBox->addLayout(coverButtons);
    // The cover takes grid rows 6 to 9 below the third input column, whose inputs end at row 5.
    grid->addLayout(coverBox, 6, 4, 4, 2);
    for (int c : {1, 3, 5})
        grid->setColumnStretch(c, 1);

    line(QStringLiteral("书籍名称"))->setPlaceholderText(QStringLiteral("敲回车键，进行书名查重！"));
    line(QStringLiteral("标准ISBN"))->setPlaceholderText(QStringLiteral("敲回车键，检查相同ISBN！"));
    // While showRecord fills the inputs, m_filling is set and the stored 拼音 is kept. Any other
    // title change, typed or from a look-up, rewrites 拼音 from the trimmed title.
    connect(line(QStringLiteral("书籍名称")), &QLineEdit::textChanged, this, [this](const QString &title) {
        if (!m_filling)
            m_record.set(QStringLiteral("拼音"), pinyinInitials(title.trimmed()));
    });
    // The filter turns a double-click on the number into 自动编号 (see eventFilter).
    line(QStringLiteral("书籍编号"))->installEventFilter(this);

    // Look-up switches and the copy options.
    m_recallIsbn = new QCheckBox(QStringLiteral("存在相同的ISBN，调出对应书籍资料"), this);
    m_recallIsbn->setObjectName(QStringLiteral("recallIsbn"));
    m_recallIsbn->setChecked(true);
    m_recallTitle = new QCheckBox(QStringLiteral("书名查重"), this);
    m_recallTitle->setObjectName(QStringLiteral("recallTitle"));
    m_recallTitle->setChecked(true);
    auto *switches = new QHBoxLayout;
    switches->addWidget(m_recallIsbn);
    switches->addWidget(m_recallTitle);
    switches->addStretch();

    m_copyPanel = new QGroupBox(QStringLiteral("复本录入"), this);
    m_copyPanel->setObjectName(QStringLiteral("copyPanel"));
    auto *copyRow = new QHBoxLayout(m_copyPanel);
    auto option = [this](const QString &text, const QString &name) {
        auto *box = new QCheckBox(text, m_copyPanel);
        box->setObjectName(name);
        box->setFocusPolicy(Qt::NoFocus);
        // Every option reports to copyOptionToggled, which keeps at most one of them checked and
        // sets the 种次号 choice.
        connect(box, &QCheckBox::toggled, this, [this, box](bool on) { copyOptionToggled(box, on); });
        return box;
    };
    auto count = [this](const QString &name) {
        auto *spin = new QSpinBox(m_copyPanel);
        spin->setObjectName(name);
        // The count runs from 1 to 999 and starts at 2.
        spin->setRange(1, 999);
        spin->setValue(2);
        return spin;
    };
    m_copyThis = option(QStringLiteral("复制本书"), QStringLiteral("copyThis"));
    m_copies = option(QStringLiteral("书籍为复本："), QStringLiteral("copies"));
    m_copyCount = count(QStringLiteral("copyCount"));
    m_twoVolumes = option(QStringLiteral("书籍为上、下册录入"), QStringLiteral("twoVolumes"));
    m_threeVolumes = option(QStringLiteral("书籍为上、中、下册录入"), QStringLiteral("threeVolumes"));
    m_volumes = option(QStringLiteral("书籍为卷或集："), QStringLiteral("volumes"));
    m_volumeCount = count(QStringLiteral("volumeCount"));
    m_volumeUnit = new QLineEdit(QStringLiteral("卷"), m_copyPanel);
    m_volumeUnit->setObjectName(QStringLiteral("volumeUnit"));
    m_volumeUnit->setMaximumWidth(40);
    for (QWidget *w : std::initializer_list<QWidget *> {
             m_copyThis, m_copies, m_copyCount, m_twoVolumes, m_threeVolumes, m_volumes, m_volumeCount, m_volumeUnit})
        copyRow->addWidget(w);
    copyRow->addStretch();
    m_copyPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    // The bottom panel.
    auto *bottom = new QHBoxLayout;
    ui::addNumberWidthButton(bottom, m_ctx, this);
    QPushButton *copyFrom = ui::makeButton(QStringLiteral("复制已有书籍"), this);
    copyFrom->setObjectName(QStringLiteral("copyFrom"));
    connect(copyFrom, &QPushButton::clicked, this, &TfrmAddBook::copyFromBook);
    auto *accessionBox = new QGroupBox(QStringLiteral("种次号："), this);
    auto *accessionRow = new QHBoxLayout(accessionBox);
    accessionRow->setContentsMargins(6, 0, 6, 0);
    m_accessionStep = new QRadioButton(QStringLiteral("递增"), accessionBox);
    m_accessionStep->setObjectName(QStringLiteral("accessionStep"));
    m_accessionStep->setChecked(true);
    m_accessionKeep = new QRadioButton(QStringLiteral("不变"), accessionBox);
    m_accessionKeep->setObjectName(QStringLiteral("accessionKeep"));
    accessionRow->addWidget(m_accessionStep);
    accessionRow->addWidget(m_accessionKeep);
    QPushButton *save = ui::makeButton(QStringLiteral("保存信息(&S)"), this);
    save->setObjectName(QStringLiteral("save"));
    QPushButton *cancel = ui::makeButton(QStringLiteral("取消退出(&C)"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(save, &QPushButton::clicked, this, [this] { this->save(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_saveButton = save;
    m_cancelButton = cancel;
    bottom->addWidget(copyFrom);
    bottom->addWidget(accessionBox);
    bottom->addStretch();
    bottom->addWidget(save);
    bottom->addWidget(cancel);

    // The look-ups of other catalogues and of the online services.
    m_lookup = new BookLookupGroup(m_ctx, this);
    // The look-up group can run the same local ISBN recall as Enter in the ISBN input, and it gets
    // back whether a book was recalled.
    m_lookup->setLocalRecall([this](const QString &isbn) {
        return recall(RecallBy::Isbn, QStringLiteral("标准ISBN"), isbn,
            QStringLiteral("检测到系统中已经存在相同的ISBN,是否调出相应信息？"));
    });
    connect(m_lookup, &BookLookupGroup::recordChosen, this, &TfrmAddBook::applyLookup);
    connect(m_lookup, &BookLookupGroup::lookupDone, this, [this] { focus(QStringLiteral("书籍编号")); });
    connect(m_lookup, &BookLookupGroup::coverFound, this, [this](const QString &file, const QString &fileName) {
        // A found cover that cannot be converted or shown clears the picture quietly, without the
        // warning setPicture gives. Otherwise the bytes and the service's file name go into the
        // record.
        const QByteArray jpeg = pictureFileAsJpeg(file);
        if (jpeg.isEmpty() || !m_cover->setPicture(jpeg)) {
            m_cover->clearPicture();
            return;
        }
        m_record.set(QStringLiteral("bookimage"), jpeg);
        m_record.set(QStringLiteral("图片"), fileName);
    });
    // F2 jumps from anywhere in the window to the look-up group's ISBN box, with its text selected
    // for replacing.
    auto *f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    f2->setContext(Qt::WindowShortcut);
    connect(f2, &QShortcut::activated, this, [this] {
        m_lookup->isbnBox()->setFocus(Qt::ShortcutFocusReason);
        m_lookup->isbnBox()->selectAll();
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lookup);
    layout->addLayout(grid);
    layout->addLayout(switches);
    layout->addWidget(m_copyPanel);
    layout->addStretch();
    layout->addLayout(bottom);
    resize(1000, 600);
}

QWidget *TfrmAddBook::input(const QString &column) const
{
    return m_form->input(column);
}

QLineEdit *TfrmAddBook::line(const QString &column) const
{
    return m_form->line(column);
}

QComboBox *TfrmAddBook::combo(const QString &column) const
{
    return m_form->combo(column);
}

void TfrmAddBook::buildNavigation()
{
    // The same order serves Enter and the arrows. The setArrows and setEnter calls below replace
    // single steps. 入库时间 is not in kFlow, so it gets its own steps to 内容简介.
    m_form->enterFlow(kFlow);
    m_form->arrowFlow(kFlow);
    m_form->setArrows(QStringLiteral("书籍编号"), QStringLiteral("标准ISBN"), {});
    m_form->setArrows(QStringLiteral("馆内剩余"), QStringLiteral("中图分类"), QStringLiteral("藏书总量"));
    m_form->setArrows(QStringLiteral("中图分类"), QStringLiteral("分类名称"), QStringLiteral("馆内剩余"));
    m_form->setArrows(QStringLiteral("存放位置"), QStringLiteral("密级"), QStringLiteral("索书号"));
    m_form->setEnter(QStringLiteral("入库时间"), QStringLiteral("内容简介"));
    m_form->setArrows(QStringLiteral("入库时间"), QStringLiteral("内容简介"), QStringLiteral("馆藏地"));
    // Pointers to members let one loop attach each handler to its column.
    const std::pair<const char *, void (TfrmAddBook::*)()> actions[] = {
        {"书籍编号", &TfrmAddBook::numberEntered},
        {"标准ISBN", &TfrmAddBook::isbnEntered},
        {"书籍名称", &TfrmAddBook::titleEntered},
        {"中图分类", &TfrmAddBook::classEntered},
        {"种次号", &TfrmAddBook::accessionEntered},
        {"出版社名", &TfrmAddBook::publisherEntered},
    };
    // Enter on these six columns also runs a handler. Below, choosing from one of the six lists
    // moves on to the next column of kFlow, for example from 密级 to 中图分类 and from 馆藏地 to 内容简介.
    for (const auto &[column, action] : actions)
        m_form->onEnter(QString::fromUtf8(column), [this, action] { (this->*action)(); });
    // Choosing an item of a list moves on as Enter does.
    for (const char *column : {"书籍开本", "所属语种", "印刷版面", "密级", "存放位置", "馆藏地"})
        m_form->onPick(QString::fromUtf8(column), kFlow.value(kFlow.indexOf(QString::fromUtf8(column)) + 1));
    // Enter on 保存信息 saves, Down goes to 取消退出 and Up back to the number.
    m_saveButton->installEventFilter(this);
}

bool TfrmAddBook::eventFilter(QObject *watched, QEvent *event)
{
    // A double-click in the number input proposes a number and is consumed, so the input does not
    // also select a word.
    if (watched == line(QStringLiteral("书籍编号")) && event->type() == QEvent::MouseButtonDblClick) {
        autoNumber();
        return true;
    }
    // Only key presses on 保存信息 get special handling; everything else keeps its normal handling.
    if (watched != m_saveButton || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        save();
        return true;
    case Qt::Key_Down:
        m_cancelButton->setFocus(Qt::TabFocusReason);
        return true;
    case Qt::Key_Up:
        focus(QStringLiteral("书籍编号"));
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

QString TfrmAddBook::text(const QString &column) const
{
    const QWidget *w = m_form->input(column);
    // Columns without an input are read from the record, so text() serves every column of the
    // record.
    return w ? ui::inputText(w) : m_record.text(column);
}

void TfrmAddBook::setText(const QString &column, const QString &value)
{
    // setInputText fails when the column has no input, and the value then goes into the record, so
    // setText also covers every column.
    if (!ui::setInputText(m_form->input(column), value))
        m_record.set(column, value);
}

bool TfrmAddBook::isAddMode() const
{
    return windowTitle() == kAddCaption;
}

void TfrmAddBook::start(const QString &caption)
{
    setWindowTitle(caption);
    m_saved = false;
    // Cleared so that a number proposed in an earlier session never counts as auto-numbered in
    // save().
    m_proposedNumber.clear();
    for (const QString &list : {QStringLiteral("密级"), QStringLiteral("存放位置"), QStringLiteral("馆藏地"),
             QStringLiteral("书籍开本"), QStringLiteral("所属语种"), QStringLiteral("印刷版面")}) {
        // The six lists are filled again on each start, so entries added since the last showing
        // appear; a list that fails to load does not stop the others.
        ui::attempt(this, [&] { fillPickList(combo(list), m_ctx.db(), list); });
    }
    // The copy options apply only while adding. Each start unchecks them and sets 种次号 back to 递增.
    m_copyPanel->setVisible(isAddMode());
    for (QCheckBox *b : {m_copyThis, m_copies, m_twoVolumes, m_threeVolumes, m_volumes})
        b->setChecked(false);
    m_accessionStep->setChecked(true);
    // In one-to-one mode a record is one copy: its counts are not typed.
    const bool counted = !m_ctx.settings().isOneToOne();
    line(QStringLiteral("藏书总量"))->setReadOnly(!counted);
    line(QStringLiteral("馆内剩余"))->setReadOnly(!counted);
    showRecord();
}

void TfrmAddBook::startAdd()
{
    m_record = newBookRecord();
    start(kAddCaption);
}

bool TfrmAddBook::startEdit(qint64 bookId)
{
    // Returns false when the record could not be loaded; start() is then not run and the caption
    // stays as it was.
    return ui::attempt(this, [&] {
        m_record = loadBookRecord(m_ctx.db(), bookId);
        start(kEditCaption);
    });
}

void TfrmAddBook::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus is set after the base show, once the window is visible.
    focus(QStringLiteral("书籍编号"));
}

void TfrmAddBook::showRecord()
{
    m_filling = true;
    for (const QString &column : bookEntryColumns()) {
        const QVariant v = m_record.value(column);
        // An invalid or empty date shows as today, so a new record starts with today's date in its
        // date inputs.
        if (auto *d = qobject_cast<QDateEdit *>(m_form->input(column)))
            d->setDate(v.toDate().isValid() ? v.toDate() : QDate::currentDate());
        else
            setText(column, v.toString());
    }
    // Empty or unreadable cover bytes leave the cover cleared rather than still showing the
    // previous book's picture.
    if (!m_cover->setPicture(m_record.value(QStringLiteral("bookimage")).toByteArray()))
        m_cover->clearPicture();
    m_filling = false;
}

void TfrmAddBook::readInputs()
{
    for (const QString &column : bookEntryColumns()) {
        // Dates go in as QDate values and the two counts are trimmed; every other text is stored
        // as typed, spaces included.
        if (auto *d = qobject_cast<QDateEdit *>(m_form->input(column)))
            m_record.set(column, d->date());
        else if (column == QStringLiteral("藏书总量") || column == QStringLiteral("馆内剩余"))
            m_record.set(column, text(column).trimmed());
        else
            m_record.set(column, text(column));
    }
}

void TfrmAddBook::focus(const QString &column)
{
    if (QWidget *w = m_form->input(column)) {
        w->setFocus(Qt::OtherFocusReason);
        // The text is selected so that typing replaces it.
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->selectAll();
    }
}

void TfrmAddBook::autoNumber()
{
    ui::attempt(this, [this] {
        // The proposal is kept: save() treats the book as auto-numbered only if the number input
        // still holds exactly this text.
        m_proposedNumber = proposeBookNumber(m_ctx.db());
        setText(QStringLiteral("书籍编号"), m_proposedNumber);
    });
}

void TfrmAddBook::publisherFromIsbn(const QString &value)
{
    ui::attempt(this, [&] {
        // Nothing changes when no publisher is found for the value. On a match the value also
        // becomes the ISBN.
        if (const std::optional<Publisher> p = publisherForIsbn(m_ctx.db(), value)) {
            setText(QStringLiteral("出版社名"), p->name);
            setText(QStringLiteral("出版地点"), p->place);
            setText(QStringLiteral("标准ISBN"), value);
        }
    });
}

void TfrmAddBook::numberEntered()
{
    const QString number = text(QStringLiteral("书籍编号")).trimmed();
    // An empty number gets a proposal. Otherwise the number itself is tried as an ISBN: when a
    // publisher is found for it, the publisher, place and ISBN are filled.
    if (number.isEmpty())
        autoNumber();
    else
        publisherFromIsbn(number);
    focus(QStringLiteral("标准ISBN"));
}

void TfrmAddBook::isbnEntered()
{
    const QString isbn = text(QStringLiteral("标准ISBN")).trimmed();
    if (!isbn.isEmpty()) {
        publisherFromIsbn(isbn);
        // The publisher look-up runs in both modes. The duplicate check runs only for a new book,
        // and only while its switch is on.
        if (isAddMode() && m_recallIsbn->isChecked())
            recall(RecallBy::Isbn, QStringLiteral("标准ISBN"), isbn,
                QStringLiteral("检测到系统中已经存在相同的ISBN,是否调出相应信息？"));
    }
    focus(QStringLiteral("书籍名称"));
}

void TfrmAddBook::titleEntered()
{
    const QString title = text(QStringLiteral("书籍名称")).trimmed();
    if (isAddMode() && !title.isEmpty() && m_recallTitle->isChecked())
        recall(RecallBy::Title, QStringLiteral("书籍名称"), title,
            QStringLiteral("检测到系统中已经存在相同名称的书籍,是否调出相应信息？"));
    focus(QStringLiteral("当前本数"));
}

bool TfrmAddBook::recall(RecallBy by, const QString &column, const QString &value, const QString &question)
{
    bool recalled = false;
    ui::attempt(this, [&] {
        Database &db = m_ctx.db();
        const qint64 n = countBooksWith(db, column, value);
        // With no match nothing is asked, and declining leaves the inputs untouched.
        if (n == 0 || !ui::ask(QStringLiteral("提示"), question, this, true, ui::MessageKind::InformationQuestion))
            return;
        qint64 id = 0;
        // One match is taken directly. Several matches open the book picker below the input, and
        // closing the picker without a choice keeps the inputs.
        if (n == 1) {
            id = firstBookWith(db, column, value).value_or(0);
        } else {
            TfrmSelBook picker(m_ctx, this);
            picker.setBooks(booksWith(column, value));
            picker.placeBelow(m_form->input(column));
            picker.exec();
            if (!picker.selected())
                return;
            id = picker.selectedId();
        }
        if (id == 0)
            return;
        // The typed inputs are read in first, so copyDescriptive merges into what is on screen.
        // The merged record is then shown again.
        readInputs();
        copyDescriptive(loadBookRecord(db, id), m_record, by);
        showRecord();
        recalled = true;
    });
    return recalled;
}

void TfrmAddBook::applyLookup(const lookup::LookupRecord &record, const QString &isbn)
{
    // These columns are never taken from a look-up. The record's identity stays, the ISBN comes
    // from the isbn argument, and the class goes through applyClass so that 种次号 and 索书号 follow it.
    static const QStringList kept = {QStringLiteral("ID"), QStringLiteral("书籍编号"), QStringLiteral("标准ISBN"),
        QStringLiteral("中图分类"), QStringLiteral("分类名称")};
    for (auto it = record.values.cbegin(); it != record.values.cend(); ++it) {
        // Keys without an input on this form are ignored.
        if (kept.contains(it.key()) || !m_form->input(it.key()))
            continue;
        setText(it.key(),
            it.key() == QStringLiteral("书籍价格") ? priceInText(it.value()).toString() : it.value().trimmed());
    }
    setText(QStringLiteral("标准ISBN"), isbn);
    const QString code = record.value(QStringLiteral("中图分类")).trimmed();
    const QString name = record.value(QStringLiteral("分类名称")).trimmed();
    // A name without a code is shown as given. With a code, applyClass also fills 种次号 and 索书号 when
    // the class changed.
    if (code.isEmpty())
        setText(QStringLiteral("分类名称"), name);
    else
        ui::attempt(this, [&] { applyClass(code, name); });
}

void TfrmAddBook::applyClass(const QString &code, const QString &name)
{
    setText(QStringLiteral("中图分类"), code);
    setText(QStringLiteral("分类名称"), name);
    // The new code is read into the record first, so classChanged sees it.
    readInputs();
    // A stored book keeps its accession number unless its class changed.
    if (!m_record.classChanged())
        return;
    // The accession number comes from nextAccessionNumber for this code and the settings' title
    // columns; the call number is built from both.
    const QString accession = nextAccessionNumber(m_ctx.db(), code, m_ctx.settings().titleColumns);
    setText(QStringLiteral("种次号"), accession);
    setText(QStringLiteral("索书号"), callNumber(code, accession));
}

void TfrmAddBook::classEntered()
{
    const QString code = text(QStringLiteral("中图分类")).trimmed();
    // An empty class code opens the picker instead of a look-up.
    if (code.isEmpty()) {
        pickClass();
        return;
    }
    ui::attempt(this, [&] {
        // An unknown code leaves the inputs as they are, and focus still moves on to 分类名称.
        if (const std::optional<ClassEntry> c = lookupClassCode(m_ctx.db(), code))
            applyClass(c->code, c->name);
    });
    focus(QStringLiteral("分类名称"));
}

void TfrmAddBook::pickClass()
{
    // Cancelling the picker changes nothing and leaves the focus where it was.
    if (const std::optional<ClassNode> c = Tfrmbooktypesl::pick(m_ctx, this)) {
        ui::attempt(this, [&] { applyClass(c->code, c->name); });
        focus(QStringLiteral("分类名称"));
    }
}

void TfrmAddBook::accessionEntered()
{
    // The call number follows a typed 种次号 at once, using the code as it stands in the input.
    setText(QStringLiteral("索书号"), callNumber(text(QStringLiteral("中图分类")), text(QStringLiteral("种次号"))));
}

void TfrmAddBook::publisherEntered()
{
    // An empty publisher opens the list; otherwise Enter just moves on.
    if (text(QStringLiteral("出版社名")).trimmed().isEmpty())
        pickPublisher();
    else
        focus(QStringLiteral("作者信息"));
}

void TfrmAddBook::pickPublisher()
{
    const std::optional<Publisher> p = Tfrmchubanshe::pick(m_ctx, this);
    if (!p)
        return;
    setText(QStringLiteral("出版社名"), p->name);
    setText(QStringLiteral("出版地点"), p->place);
    // The prefix only starts an ISBN: a typed ISBN is kept.
    if (text(QStringLiteral("标准ISBN")).trimmed().isEmpty())
        setText(QStringLiteral("标准ISBN"), p->isbn);
    focus(QStringLiteral("作者信息"));
}

void TfrmAddBook::choosePicture()
{
    // The file dialog starts in the library's bookpic folder.
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"),
        m_ctx.dm().library().path(QStringLiteral("bookpic")), QStringLiteral("图片 (*.jpg *.jpeg *.png *.bmp *.gif)"));
    if (!file.isEmpty())
        setPictureFile(file);
}

bool TfrmAddBook::setPictureFile(const QString &path)
{
    // The stored file name is derived by coverFileName from the book number in the input at this
    // moment.
    return setPicture(pictureFileAsJpeg(path), coverFileName(text(QStringLiteral("书籍编号"))));
}

bool TfrmAddBook::setPicture(const QByteArray &jpeg, const QString &fileName)
{
    // The picture is refused when the file could not be converted to JPEG or the cover cannot show
    // the bytes. The record then keeps its old picture.
    if (jpeg.isEmpty() || !m_cover->setPicture(jpeg)) {
        ui::warn(QStringLiteral("照片格式不对！"), this);
        return false;
    }
    m_record.set(QStringLiteral("bookimage"), jpeg);
    m_record.set(QStringLiteral("图片"), fileName);
    return true;
}

void TfrmAddBook::openCamera()
{
    // The camera window gets the current number, a way back to the number input, and setPicture
    // for a snapshot it takes.
    TfrmZhaoxiang::openFor(m_ctx, this,
        {TfrmZhaoxiang::Purpose::Book, [this] { return text(QStringLiteral("书籍编号")); },
            [this] { focus(QStringLiteral("书籍编号")); },
            [this](const devices::Snapshot &snapshot) { setPicture(snapshot.jpeg, snapshot.fileName); }});
}

void TfrmAddBook::clearPicture()
{
    m_cover->clearPicture();
    // Both the bytes and the file name are emptied, so the record no longer carries a cover.
    m_record.set(QStringLiteral("bookimage"), QByteArray());
    m_record.set(QStringLiteral("图片"), QString());
}

void TfrmAddBook::copyFromBook()
{
    // The 复制已有书籍 button, found by its object name, is handed to the picker.
    if (const std::optional<QString> number
        = TfrmSelBookLd::pick(m_ctx, findChild<QWidget *>(QStringLiteral("copyFrom"))))
        copyFromNumber(*number);
}

void TfrmAddBook::copyFromNumber(const QString &number)
{
    ui::attempt(this, [&] {
        Database &db = m_ctx.db();
        const QString value = number.trimmed();
        const qint64 n = countBooksWith(db, QStringLiteral("书籍编号"), value);
        // An unknown number only warns. A known one is copied with RecallBy::Copy after the typed
        // inputs are read in.
        if (n == 0) {
            ui::warn(QStringLiteral("没有找到此书籍！"), this);
            return;
        }
        const std::optional<qint64> id = firstBookWith(db, QStringLiteral("书籍编号"), value);
        if (!id)
            return;
        readInputs();
        copyDescriptive(loadBookRecord(db, *id), m_record, RecallBy::Copy);
        showRecord();
    });
}

void TfrmAddBook::copyOptionToggled(QCheckBox *box, bool on)
{
    if (on) {
        // Checking one option unchecks the others. Their toggled(false) calls come back here, but
        // box is still checked then, so they never reset 递增.
        for (QCheckBox *other : {m_copyThis, m_copies, m_twoVolumes, m_threeVolumes, m_volumes}) {
            if (other != box)
                other->setChecked(false);
        }
        // Any copy option keeps 种次号 unchanged; with all options off it goes back to 递增.
        m_accessionKeep->setChecked(true);
    } else if (!m_copyThis->isChecked() && !m_copies->isChecked() && !m_twoVolumes->isChecked()
        && !m_threeVolumes->isChecked() && !m_volumes->isChecked()) {
        m_accessionStep->setChecked(true);
    }
}

void TfrmAddBook::setCopyPlan(const CopyPlan &plan)
{
    using K = CopyPlan::Kind;
    // The spin box the plan does not use goes back to 2.
    m_copyCount->setValue(plan.kind == K::Copies ? plan.count : 2);
    m_volumeCount->setValue(plan.kind == K::Volumes ? plan.count : 2);
    m_volumeUnit->setText(plan.unit);
    m_copyThis->setChecked(plan.kind == K::CopyThis);
    m_copies->setChecked(plan.kind == K::Copies);
    m_twoVolumes->setChecked(plan.kind == K::TwoVolumes);
    m_threeVolumes->setChecked(plan.kind == K::ThreeVolumes);
    m_volumes->setChecked(plan.kind == K::Volumes);
    // Single matches none of the five boxes, so all of them end up cleared.
    if (plan.kind == K::Single) {
        for (QCheckBox *b : {m_copyThis, m_copies, m_twoVolumes, m_threeVolumes, m_volumes})
            b->setChecked(false);
    }
}

CopyPlan TfrmAddBook::copyPlan() const
{
    CopyPlan plan;
    // In edit mode the plan is a default CopyPlan, whatever the boxes show.
    if (!isAddMode())
        return plan;
    using K = CopyPlan::Kind;
    if (m_copyThis->isChecked())
        plan.kind = K::CopyThis;
    else if (m_copies->isChecked())
        plan.kind = K::Copies;
    else if (m_twoVolumes->isChecked())
        plan.kind = K::TwoVolumes;
    else if (m_threeVolumes->isChecked())
        plan.kind = K::ThreeVolumes;
    else if (m_volumes->isChecked())
        plan.kind = K::Volumes;
    // The count comes from the volume spin box for 卷或集 and from the copy spin box for every other
    // kind; an empty unit becomes 卷.
    plan.count = plan.kind == K::Volumes ? m_volumeCount->value() : m_copyCount->value();
    plan.unit = m_volumeUnit->text().trimmed().isEmpty() ? QStringLiteral("卷") : m_volumeUnit->text().trimmed();
    return plan;
}

bool TfrmAddBook::save()
{
    readInputs();
    const bool add = isAddMode();
    const QString number = text(QStringLiteral("书籍编号")).trimmed();
    // The book counts as auto-numbered only when adding and when the number is still exactly the
    // proposal. An edited or typed number counts as the user's own.
    const bool autoNumbered = add && !m_proposedNumber.isEmpty() && number == m_proposedNumber;
    const CopyPlan plan = copyPlan();
    SaveResult result;
    const bool ok = ui::attempt(this, [&] {
        result = saveBook(m_ctx.db(), m_ctx.op(), m_ctx.settings().isOneToOne(), m_record, autoNumbered, plan,
            m_ctx.dm().library().path(QStringLiteral("bookpic")));
    });
    // A failed save keeps the dialog open with everything as typed.
    if (!ok)
        return false;
    m_saved = true;
    ui::setTypedInput(this, false);
    emit bookSaved(m_record.id);
    // A cover file that could not be written only produces a warning; the record itself is already
    // saved.
    if (!result.coverFileError.isEmpty())
        ui::warn(result.coverFileError, this);
    if (!add) {
        ui::info(QStringLiteral("修改成功！"), this);
        accept();
        return true;
    }
    QString done = QStringLiteral("保存成功！");
    // Several numbers come from a copy plan: 3 books saved as A001 to A003 report 共保存【3】本 with the
    // range A001 to A003. A single auto-numbered book stored under a different number reports that
    // its proposed number was taken.
    if (result.numbers.size() > 1)
        done = QStringLiteral("保存成功！共保存【%1】本，书籍编号从【%2】到【%3】！")
                   .arg(result.numbers.size())
                   .arg(result.numbers.first(), result.numbers.last());
    else if (autoNumbered && result.numbers.first() != m_proposedNumber)
        done = QStringLiteral("保存成功！书籍编号【%1】已被占用，本书保存为【%2】！")
                   .arg(m_proposedNumber, result.numbers.first());
    // Declining closes the dialog; accepting clears it for the next book.
    if (!ui::ask(QStringLiteral("提示"), done + QStringLiteral("是否继续添加新书籍？"), this)) {
        accept();
        return true;
    }
    nextRecord(result, autoNumbered);
    return true;
}

void TfrmAddBook::nextRecord(const SaveResult &result, bool autoNumbered)
{
    // Read before the record is replaced, while the copy boxes still hold the plan just saved.
    const CopyPlan plan = copyPlan();
    const BookRecord last = m_record;
    m_record = newBookRecord();
    m_proposedNumber.clear();
    if (plan.kind == CopyPlan::Kind::CopyThis) {
        // The next copy of the same book: its data stays, with the same call number
        // unless 递增 asks for the next one.
        copyDescriptive(last, m_record, RecallBy::Copy);
        // 入库时间 is copied besides the descriptive columns.
        m_record.set(QStringLiteral("入库时间"), last.value(QStringLiteral("入库时间")));
        if (m_accessionStep->isChecked() && !last.text(QStringLiteral("中图分类")).trimmed().isEmpty()) {
            const QString code = last.text(QStringLiteral("中图分类")).trimmed();
            const QString accession = nextAccessionNumber(m_ctx.db(), code, m_ctx.settings().titleColumns);
            m_record.set(QStringLiteral("种次号"), accession);
            m_record.set(QStringLiteral("索书号"), callNumber(code, accession));
        }
    }
    showRecord();
    // An auto-numbered save proposes a fresh number. Otherwise a 复制本书 save takes the next number
    // after the last one saved, and leaves the input empty if that fails.
    if (autoNumbered) {
        autoNumber();
    } else if (plan.kind == CopyPlan::Kind::CopyThis && !result.numbers.isEmpty()) {
        try {
            setText(QStringLiteral("书籍编号"), nextCopyNumber(result.numbers.last()));
        } catch (const Error &) {
        }
    }
    focus(QStringLiteral("书籍编号"));
}

} // namespace tushu::ui
