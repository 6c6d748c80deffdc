/*
 * The add and change dialog for one 音像制品 record. EntryForm builds the first page's inputs from
 * kInputs, each input named after its column; the second page shows the picture. startAdd or
 * startEdit puts a record in m_record and showRecord copies it into the inputs. save reads the
 * inputs back, hands the record to saveItem with the bookpic folder, and then closes, refills from
 * a copy, or starts a new record. A chosen or dropped picture is only marked in m_record until
 * save.
 */
#include "item_entry_dialog.h"

#include "app_context.h"
#include "entry_form.h"
#include "item_class_list.h"
#include "messages.h"
#include "pick_list_boxes.h"
#include "publisher_list.h"
#include "screen_style.h"
#include "typing_guard.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::items;

namespace {

using K = FieldKind;

// The inputs of the first page, two to a row; the file and the remarks take a row each.
const QList<FieldDef> kInputs = {
    {"编号", "编    号：", K::Line, 0, 0, 1, {}, true},
    {"名称", "名    称：", K::Line, 0, 1, 1, {}, true},
    {"ISBN", "标准ISBN：", K::Line, 1, 0},
    {"主演", "主    演：", K::Line, 1, 1},
    {"价格", "价    格：", K::Line, 2, 0},
    {"分类号", "分 类 号：", K::Line, 2, 1},
    {"分类名称", "分类名称：", K::Line, 3, 0},
    {"出版社名", "出版社名：", K::Line, 3, 1},
    {"出版地点", "出版地点：", K::Line, 4, 0},
    {"出版日期", "出版日期：", K::Line, 4, 1},
    {"导演", "导    演：", K::Line, 5, 0},
    {"总数量", "总 数 量：", K::Line, 5, 1},
    {"剩余数量", "剩余数量：", K::Line, 6, 0},
    {"密级", "密    级：", K::PickList, 6, 1},
    {"存放位置", "存放位置：", K::PickList, 7, 0},
    {"商品类型", "商品类型：", K::PickList, 7, 1},
    {"区域类型", "区域类型：", K::PickList, 8, 0},
    {"所属语种", "所属语种：", K::PickList, 8, 1},
    {"印刷版面", "印刷版面：", K::PickList, 9, 0},
    {"配送物品", "配送物品：", K::Line, 9, 1},
    {"入库时间", "入库时间：", K::Date, 10, 0},
    {"路径", "选择文件：", K::Line, 11, 0, 2},
    {"备注信息", "备注信息：", K::Text, 12, 0, 2, {}, false, 0, 80},
};

// A date becomes yyyy-MM-dd, and anything else becomes QVariant's own text. A missing value gives
// an empty text.
QString valueText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

} // namespace

// Opening the dialog needs 系统管理.
TfrmAddYx::TfrmAddYx(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemAdministration}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("添加"));
    auto *basic = new QWidget(this);
    m_form = new EntryForm(basic, kInputs);
    basic->setLayout(m_form->grid());
    // Enter and the arrow keys move through the inputs in kInputs order, for example from 编号 to 名称
    // to ISBN.
    QStringList order;
    for (const FieldDef &f : kInputs)
        order << f.column;
    m_form->enterFlow(order);
    m_form->arrowFlow(order);
    // Puts a narrow "…" button beside an input and right after it in tab order, so Tab goes from
    // the input to its button.
    auto button = [&](const QString &column, const QString &name, auto slot) {
        QPushButton *b = ui::makeButton(QStringLiteral("…"), basic);
        b->setObjectName(name);
        b->setFixedWidth(28);
        connect(b, &QPushButton::clicked, this, slot);
        m_form->addBeside(column, b);
        setTabOrder(m_form->input(column), b);
    };
    button(QStringLiteral("分类号"), QStringLiteral("pickClass"), [this] { pickClass(); });
    button(QStringLiteral("出版社名"), QStringLiteral("pickPublisher"), [this] { pickPublisher(); });
    button(QStringLiteral("路径"), QStringLiteral("chooseFile"), [this] { chooseFile(); });

    auto *picturePage = new QWidget(this);
    auto *pv = new QVBoxLayout(picturePage);
    m_picture = new QLabel(picturePage);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setMinimumSize(320, 320);
    m_picture->setAlignment(Qt::AlignCenter);
    pv->addWidget(m_picture, 1);
    auto *pictureButtons = new QHBoxLayout;
    pictureButtons->addStretch();
    QPushButton *choose
        = ui::addRowButton(pictureButtons, QStringLiteral("choosePicture"), QStringLiteral("选择图片"), picturePage);
    connect(choose, &QPushButton::clicked, this, [this] { choosePicture(); });
    QPushButton *drop
        = ui::addRowButton(pictureButtons, QStringLiteral("dropPicture"), QStringLiteral("取消图片"), picturePage);
    connect(drop, &QPushButton::clicked, this, [this] { dropPicture(); });
    pv->addLayout(pictureButtons);

    m_pages = new QTabWidget(this);
    m_pages->addTab(basic, QStringLiteral("【基础信息】"));
    m_pages->addTab(picturePage, QStringLiteral("【图片】"));

    m_copy = new QCheckBox(QStringLiteral("复制当前信息"), this);
    m_copy->setObjectName(QStringLiteral("copy"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_copy);
    buttons->addStretch();
    QPushButton *save = ui::addRowButton(buttons, QStringLiteral("save"), QStringLiteral("保存信息(&S)"), this);
    connect(save, &QPushButton::clicked, this, [this] { this->save(); });
    QPushButton *cancel = ui::addRowButton(buttons, QStringLiteral("cancel"), QStringLiteral("取消退出(&C)"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    ui::applyInputStyle(this);
    ui::guardTypedInput(this);

    // Each of these pick lists takes its values from the database under its own column name.
    for (const char *list : {"密级", "存放位置", "商品类型", "所属语种", "印刷版面", "区域类型"}) {
        try {
            fillPickList(m_form->combo(QString::fromUtf8(list)), ctx.db(), QString::fromUtf8(list));
        } catch (const Error &) {
            // Without its value list the box still takes what is typed.
        }
    }
}

QWidget *TfrmAddYx::input(const QString &column) const
{
    return m_form->input(column);
}

void TfrmAddYx::startAdd()
{
    setWindowTitle(QStringLiteral("添加"));
    // A fresh record replaces everything, including any pending picture change.
    m_record = newItemRecord();
    showRecord();
}

// The result tells whether ui::attempt ran the load and display through. The title is already "修改"
// either way.
bool TfrmAddYx::startEdit(qint64 id)
{
    setWindowTitle(QStringLiteral("修改"));
    return ui::attempt(this, [&] {
        m_record = loadItemRecord(m_ctx.db(), id);
        showRecord();
    });
}

void TfrmAddYx::showRecord()
{
    // Each input is looked up by its object name, which is its column name. A date input gets
    // QVariant's date; an absent one gives an invalid date.
    for (QWidget *input : m_form->inputs()) {
        const QVariant value = m_record.values.value(input->objectName());
        if (auto *date = qobject_cast<QDateEdit *>(input))
            date->setDate(value.toDate());
        else
            setInputText(input, valueText(value));
    }
    // In one-to-one mode both counts are shown but cannot be typed in. The cast holds because
    // kInputs makes both of them Line inputs.
    const bool oneToOne = m_ctx.settings().isOneToOne();
    for (const char *count : {"总数量", "剩余数量"})
        static_cast<QLineEdit *>(input(QString::fromUtf8(count)))->setReadOnly(oneToOne);
    const QString stored = m_record.text(QStringLiteral("图片"));
    // A new record, or one with no stored picture, shows none. Otherwise itemPicture gives the
    // bytes from the bookpic folder.
    showPicture(m_record.isNew() || stored.isEmpty()
            ? QByteArray()
            : itemPicture(m_ctx.dm().library().path(QStringLiteral("bookpic")), stored));
    // Every showing returns to the first page with 编号 focused.
    m_pages->setCurrentIndex(0);
    ui::focusInput(this, QStringLiteral("编号"));
}

// Every input is written back under its column name. Dates stay QDate, so showRecord's date branch
// takes them again.
void TfrmAddYx::readInputs()
{
    for (QWidget *input : m_form->inputs()) {
        if (auto *date = qobject_cast<QDateEdit *>(input))
            m_record.values.insert(input->objectName(), date->date());
        else
            m_record.values.insert(input->objectName(), inputText(input));
    }
}

// Empty or undecodable bytes hide the label. A picture is fitted into 320 by 320 keeping its
// shape, so 640×480 shows as 320×240.
void TfrmAddYx::showPicture(const QByteArray &bytes)
{
    QPixmap p;
    if (!bytes.isEmpty() && p.loadFromData(bytes)) {
        m_picture->setPixmap(p.scaled(320, 320, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_picture->show();
    } else {
        m_picture->clear();
        m_picture->hide();
    }
}

// When saveItem throws, the result is false and the dialog stays open with the typed values kept
// in m_record.
bool TfrmAddYx::save()
{
    readInputs();
    // Whether this was an add, taken before saving, decides which of the three endings below
    // follows.
    const bool adding = m_record.isNew();
    ItemSaveResult result;
    if (!ui::attempt(this, [&] {
            result = saveItem(m_ctx.db(), m_ctx.op(), m_ctx.settings().isOneToOne(), m_record,
                m_ctx.dm().library().path(QStringLiteral("bookpic")));
        }))
        return false;
    m_saved = true;
    // The record is saved, so the typed-input mark set up by guardTypedInput is cleared.
    ui::setTypedInput(this, false);
    // A picture file error is only a warning; the record itself is already saved.
    if (!result.pictureFileError.isEmpty())
        ui::warn(result.pictureFileError, this);
    if (!adding) {
        ui::info(QStringLiteral("保存成功！"), this);
        accept();
        return true;
    }
    // With 复制当前信息 ticked the dialog stays open, filled with the record nextItemCopy makes from the
    // one just saved.
    if (m_copy->isChecked()) {
        m_record = nextItemCopy(m_record);
        showRecord();
        return true;
    }
    // Yes starts a blank record; no closes the dialog as accepted.
    if (ui::ask(QStringLiteral("提示"), QStringLiteral("保存成功！是否继续添加？（Y/N）"), this))
        startAdd();
    else
        accept();
    return true;
}

void TfrmAddYx::pickClass()
{
    // A cancelled pick leaves both class inputs as they were. A chosen class fills the code and
    // name, and focus moves on to 密级.
    const std::optional<ClassNode> c = TfrmYinXiangType::pick(m_ctx, this);
    if (!c)
        return;
    setInputText(input(QStringLiteral("分类号")), c->code);
    setInputText(input(QStringLiteral("分类名称")), c->name);
    ui::focusInput(this, QStringLiteral("密级"));
}

void TfrmAddYx::pickPublisher()
{
    // A chosen publisher fills the name, the place and the ISBN input.
    const std::optional<catalogue::Publisher> p = Tfrmchubanshe::pick(m_ctx, this);
    if (!p)
        return;
    setInputText(input(QStringLiteral("出版社名")), p->name);
    setInputText(input(QStringLiteral("出版地点")), p->place);
    setInputText(input(QStringLiteral("ISBN")), p->isbn);
    ui::focusInput(this, QStringLiteral("商品类型"));
}

void TfrmAddYx::chooseFile()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择文件"));
    // Only the file's name is kept in 路径, not its folder.
    if (!file.isEmpty())
        setInputText(input(QStringLiteral("路径")), QFileInfo(file).fileName());
}

void TfrmAddYx::choosePicture()
{
    // The dialog opens in the bookpic folder and offers only .jpg and .jpeg files. A file that
    // cannot be opened gives a warning and leaves the picture unchanged.
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"),
        m_ctx.dm().library().path(QStringLiteral("bookpic")), QStringLiteral("图片 (*.jpg *.jpeg)"));
    if (file.isEmpty())
        return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        ui::warn(QStringLiteral("无法读取图片文件！"), this);
        return;
    }
    setPicture(f.readAll());
}

void TfrmAddYx::setPicture(const QByteArray &jpeg)
{
    // A new picture cancels any earlier drop; both take effect only when the record is saved.
    m_record.newPicture = jpeg;
    m_record.dropPicture = false;
    showPicture(jpeg);
}

void TfrmAddYx::dropPicture()
{
    // A drop also discards a picture chosen but not yet saved.
    m_record.newPicture.clear();
    m_record.dropPicture = true;
    showPicture({});
}

} // namespace tushu::ui
