#include "item_entry_dialog.h"

#include "app_context.h"
#include "item_class_list.h"
#include "messages.h"
#include "pick_list_boxes.h"
#include "publisher_list.h"
#include "screen_style.h"
#include "typing_guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::items;

namespace {

// The inputs of the first page in their order: column, caption, kind.
enum class Kind { Line, List, Date, Text };
struct InputDef {
    const char *column;
    const char *caption;
    Kind kind;
};
const InputDef kInputs[] = {
    {"编号", "编    号：", Kind::Line},
    {"名称", "名    称：", Kind::Line},
    {"ISBN", "标准ISBN：", Kind::Line},
    {"主演", "主    演：", Kind::Line},
    {"价格", "价    格：", Kind::Line},
    {"分类号", "分 类 号：", Kind::Line},
    {"分类名称", "分类名称：", Kind::Line},
    {"出版社名", "出版社名：", Kind::Line},
    {"出版地点", "出版地点：", Kind::Line},
    {"出版日期", "出版日期：", Kind::Line},
    {"导演", "导    演：", Kind::Line},
    {"总数量", "总 数 量：", Kind::Line},
    {"剩余数量", "剩余数量：", Kind::Line},
    {"密级", "密    级：", Kind::List},
    {"存放位置", "存放位置：", Kind::List},
    {"商品类型", "商品类型：", Kind::List},
    {"区域类型", "区域类型：", Kind::List},
    {"所属语种", "所属语种：", Kind::List},
    {"印刷版面", "印刷版面：", Kind::List},
    {"配送物品", "配送物品：", Kind::Line},
    {"入库时间", "入库时间：", Kind::Date},
    {"路径", "选择文件：", Kind::Line},
    {"备注信息", "备注信息：", Kind::Text},
};

QString valueText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

} // namespace

TfrmAddYx::TfrmAddYx(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemAdministration}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("添加"));
    auto *basic = new QWidget(this);
    auto *grid = new QGridLayout(basic);
    QList<QWidget *> order;
    int at = 0;
    for (const InputDef &d : kInputs) {
        const QString column = QString::fromUtf8(d.column);
        QWidget *input = nullptr;
        switch (d.kind) {
        case Kind::Line:
            input = new QLineEdit(basic);
            break;
        case Kind::List: {
            auto *combo = new QComboBox(basic);
            combo->setEditable(true);
            input = combo;
            break;
        }
        case Kind::Date: {
            auto *date = new QDateEdit(basic);
            date->setCalendarPopup(true);
            date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            input = date;
            break;
        }
        case Kind::Text:
            input = new QPlainTextEdit(basic);
            input->setMaximumHeight(80);
            break;
        }
        input->setObjectName(column);
        m_inputs.insert(column, input);
        order << input;
        QWidget *cell = input;
        auto withButton = [&](const QString &name, auto slot) {
            auto *row = new QWidget(basic);
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(input, 1);
            QPushButton *b = ui::makeButton(QStringLiteral("…"), row);
            b->setObjectName(name);
            b->setFixedWidth(28);
            connect(b, &QPushButton::clicked, this, slot);
            h->addWidget(b);
            cell = row;
        };
        if (column == QStringLiteral("分类号"))
            withButton(QStringLiteral("pickClass"), [this] { pickClass(); });
        else if (column == QStringLiteral("出版社名"))
            withButton(QStringLiteral("pickPublisher"), [this] { pickPublisher(); });
        else if (column == QStringLiteral("路径"))
            withButton(QStringLiteral("chooseFile"), [this] { chooseFile(); });
        const bool wide = d.kind == Kind::Text || column == QStringLiteral("路径");
        if (wide && at % 2 == 1)
            ++at;
        const int row = at / 2;
        const int col = (at % 2) * 2;
        grid->addWidget(new QLabel(QString::fromUtf8(d.caption), basic), row, col);
        grid->addWidget(cell, row, col + 1, 1, wide ? 3 : 1);
        at += wide ? 2 : 1;
    }
    ui::markRequired(input(QStringLiteral("编号")));
    ui::markRequired(input(QStringLiteral("名称")));
    ui::chainEnter(this, order);
    ui::chainArrows(this, order);

    auto *picturePage = new QWidget(this);
    auto *pv = new QVBoxLayout(picturePage);
    m_picture = new QLabel(picturePage);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setMinimumSize(320, 320);
    m_picture->setAlignment(Qt::AlignCenter);
    pv->addWidget(m_picture, 1);
    auto *pictureButtons = new QHBoxLayout;
    QPushButton *choose = ui::makeButton(QStringLiteral("选择图片"), picturePage);
    choose->setObjectName(QStringLiteral("choosePicture"));
    connect(choose, &QPushButton::clicked, this, [this] { choosePicture(); });
    QPushButton *drop = ui::makeButton(QStringLiteral("取消图片"), picturePage);
    drop->setObjectName(QStringLiteral("dropPicture"));
    connect(drop, &QPushButton::clicked, this, [this] { dropPicture(); });
    pictureButtons->addStretch();
    pictureButtons->addWidget(choose);
    pictureButtons->addWidget(drop);
    pv->addLayout(pictureButtons);

    m_pages = new QTabWidget(this);
    m_pages->addTab(basic, QStringLiteral("【基础信息】"));
    m_pages->addTab(picturePage, QStringLiteral("【图片】"));

    m_copy = new QCheckBox(QStringLiteral("复制当前信息"), this);
    m_copy->setObjectName(QStringLiteral("copy"));
    QPushButton *save = ui::makeButton(QStringLiteral("保存信息(&S)"), this);
    save->setObjectName(QStringLiteral("save"));
    connect(save, &QPushButton::clicked, this, [this] { this->save(); });
    QPushButton *cancel = ui::makeButton(QStringLiteral("取消退出(&C)"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_copy);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    ui::applyInputStyle(this);
    ui::guardTypedInput(this);

    for (const char *list : {"密级", "存放位置", "商品类型", "所属语种", "印刷版面", "区域类型"}) {
        auto *combo = static_cast<QComboBox *>(input(QString::fromUtf8(list)));
        try {
            fillPickList(combo, ctx.db(), QString::fromUtf8(list));
        } catch (const Error &) {
            // Without its value list the box still takes what is typed.
        }
    }
}

void TfrmAddYx::startAdd()
{
    setWindowTitle(QStringLiteral("添加"));
    m_record = newItemRecord();
    showRecord();
}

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
    for (auto it = m_inputs.cbegin(); it != m_inputs.cend(); ++it) {
        if (auto *date = qobject_cast<QDateEdit *>(it.value()))
            date->setDate(m_record.values.value(it.key()).toDate());
        else
            setInputText(it.value(), valueText(m_record.values.value(it.key())));
    }
    const bool oneToOne = m_ctx.settings().isOneToOne();
    for (const char *count : {"总数量", "剩余数量"})
        static_cast<QLineEdit *>(input(QString::fromUtf8(count)))->setReadOnly(oneToOne);
    const QString stored = m_record.text(QStringLiteral("图片"));
    showPicture(m_record.isNew() || stored.isEmpty()
            ? QByteArray()
            : itemPicture(m_ctx.dm().library().path(QStringLiteral("bookpic")), stored));
    m_pages->setCurrentIndex(0);
    ui::focusInput(this, QStringLiteral("编号"));
}

void TfrmAddYx::readInputs()
{
    for (auto it = m_inputs.cbegin(); it != m_inputs.cend(); ++it) {
        if (auto *date = qobject_cast<QDateEdit *>(it.value()))
            m_record.values.insert(it.key(), date->date());
        else
            m_record.values.insert(it.key(), inputText(it.value()));
    }
}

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

bool TfrmAddYx::save()
{
    readInputs();
    const bool adding = m_record.isNew();
    ItemSaveResult result;
    if (!ui::attempt(this, [&] {
            result = saveItem(m_ctx.db(), m_ctx.op(), m_ctx.settings().isOneToOne(), m_record,
                m_ctx.dm().library().path(QStringLiteral("bookpic")));
        }))
        return false;
    m_saved = true;
    ui::setTypedInput(this, false);
    if (!result.pictureFileError.isEmpty())
        ui::warn(result.pictureFileError, this);
    if (!adding) {
        ui::info(QStringLiteral("保存成功！"), this);
        accept();
        return true;
    }
    if (m_copy->isChecked()) {
        m_record = nextItemCopy(m_record);
        showRecord();
        return true;
    }
    if (ui::ask(QStringLiteral("提示"), QStringLiteral("保存成功！是否继续添加？（Y/N）"), this))
        startAdd();
    else
        accept();
    return true;
}

void TfrmAddYx::pickClass()
{
    const std::optional<ClassNode> c = TfrmYinXiangType::pick(m_ctx, this);
    if (!c)
        return;
    setInputText(input(QStringLiteral("分类号")), c->code);
    setInputText(input(QStringLiteral("分类名称")), c->name);
    ui::focusInput(this, QStringLiteral("密级"));
}

void TfrmAddYx::pickPublisher()
{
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
    if (!file.isEmpty())
        setInputText(input(QStringLiteral("路径")), QFileInfo(file).fileName());
}

void TfrmAddYx::choosePicture()
{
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
    m_record.newPicture = jpeg;
    m_record.dropPicture = false;
    showPicture(jpeg);
}

void TfrmAddYx::dropPicture()
{
    m_record.newPicture.clear();
    m_record.dropPicture = true;
    showPicture({});
}

} // namespace tushu::ui
