#include "reader_entry_dialog.h"

#include "app_context.h"
#include "camera_window.h"
#include "card_reader.h"
#include "clock.h"
#include "messages.h"
#include "pick_list_boxes.h"
#include "reader_type_list.h"
#include "reader_photos.h"
#include "reader_types.h"
#include "screen_style.h"
#include "typing_guard.h"
#include "number_width_dialog.h"

#include <QShowEvent>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::readers;

namespace {

const QString kAddCaption = QStringLiteral("添加新读者");
const QString kEditCaption = QStringLiteral("修改读者资料");
const QString kDuplicateNumber = QStringLiteral("读者编号已经存在！请重新输入！");

// A date input that may be empty: its lowest date stands for "no date" and shows blank.
const QDate kNoDate(1900, 1, 1);

class CalendarOpener : public QObject {
public:
    explicit CalendarOpener(QDateEdit *edit) : QObject(edit), m_edit(edit) { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An empty date opens its calendar on the current month, not on 1900.
        if (event->type() == QEvent::Show && m_edit->date() == kNoDate) {
            const QDate today = Clock::today();
            static_cast<QCalendarWidget *>(watched)->setCurrentPage(today.year(), today.month());
        }
        return false;
    }

private:
    QDateEdit *m_edit;
};

QDateEdit *dateInput(QWidget *parent, const QString &name)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    edit->setMinimumDate(kNoDate);
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDate(kNoDate);
    edit->calendarWidget()->installEventFilter(new CalendarOpener(edit));
    return edit;
}

QDate dateOf(const QDateEdit *edit)
{
    return edit->date() == kNoDate ? QDate() : edit->date();
}

void setDateOf(QDateEdit *edit, const QDate &date)
{
    edit->setDate(date.isValid() && date > kNoDate ? date : kNoDate);
}

QLineEdit *lineInput(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QComboBox *choiceInput(QWidget *parent, const QString &name, const QStringList &items, bool editable)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(editable);
    combo->addItems(items);
    if (editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

// Shows a stored value in a drop-down; a value the list does not offer is added for
// this reader, so saving him does not lose it.
void setChoice(QComboBox *combo, const QStringList &items, const QString &text)
{
    combo->clear();
    combo->addItems(items);
    if (!text.isEmpty() && !items.contains(text))
        combo->addItem(text);
    combo->setCurrentIndex(combo->findText(text));
}

const QStringList kSexes = {QStringLiteral("男"), QStringLiteral("女")};

} // namespace

TfrmAddreader::TfrmAddreader(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::BasicOperations, Right::SystemAdministration}, parent), m_ctx(ctx)
{
    // Left through its own buttons (or Esc) only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(kAddCaption);

    m_number = lineInput(this, QStringLiteral("读者编号"));
    m_name = lineInput(this, QStringLiteral("读者姓名"));
    m_type = choiceInput(this, QStringLiteral("读者类型"), {}, true);
    m_sex = choiceInput(this, QStringLiteral("读者性别"), kSexes, false);
    m_department = choiceInput(this, QStringLiteral("单位部门"), {}, true);
    m_deposit = lineInput(this, QStringLiteral("押金金额"));
    m_deposit->setReadOnly(true); // the balance moves through deposits only
    m_deposit->setAlignment(Qt::AlignRight);
    m_deposit->setToolTip(QStringLiteral("押金请在“充扣押金”中办理"));
    m_birth = dateInput(this, QStringLiteral("出生日期"));
    m_issue = dateInput(this, QStringLiteral("办证日期"));
    m_unlimited = choiceInput(this, QStringLiteral("无限制"), {QStringLiteral("否"), QStringLiteral("是")}, false);
    m_expiry = dateInput(this, QStringLiteral("截止日期"));
    m_phone = lineInput(this, QStringLiteral("联系电话"));
    m_email = lineInput(this, QStringLiteral("电子邮件"));
    m_address = lineInput(this, QStringLiteral("联系地址"));
    m_status = choiceInput(this, QStringLiteral("读者状态"), {kStatusNormal, kStatusLost, kStatusCancelled}, false);
    m_remark = new QPlainTextEdit(this);
    m_remark->setObjectName(QStringLiteral("备注信息"));
    m_remark->setTabChangesFocus(true);
    m_remark->setFixedHeight(60);
    for (QWidget *w : QList<QWidget *> {m_number, m_name, m_type})
        ui::markRequired(w);

    m_autoNumber = ui::makeButton(QStringLiteral("自动编号"), this);
    m_autoNumber->setObjectName(QStringLiteral("autoNumber"));
    auto *cardButton = ui::makeButton(QStringLiteral("写卡"), this);
    cardButton->setObjectName(QStringLiteral("writeCard"));
    auto *typeButton = ui::makeButton(QStringLiteral("…"), this);
    typeButton->setObjectName(QStringLiteral("chooseType"));
    typeButton->setToolTip(QStringLiteral("选择读者类型"));
    typeButton->setFixedWidth(32);
    connect(m_autoNumber, &QPushButton::clicked, this, &TfrmAddreader::autoNumber);
    connect(cardButton, &QPushButton::clicked, this, &TfrmAddreader::writeCard);
    connect(typeButton, &QPushButton::clicked, this, &TfrmAddreader::chooseType);
    connect(m_unlimited, &QComboBox::activated, this, &TfrmAddreader::unlimitedChosen);
    connect(m_sex, &QComboBox::activated, this, [this] { m_department->setFocus(); });
    connect(m_department, &QComboBox::activated, this, [this] { m_birth->setFocus(); });

    auto *info = new QGroupBox(QStringLiteral("读者信息"), this);
    auto *grid = new QGridLayout(info);
    auto label = [&](const QString &text) { return new QLabel(text, info); };
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(m_number, 1);
    numberRow->addWidget(m_autoNumber);
    numberRow->addWidget(cardButton);
    grid->addWidget(label(QStringLiteral("读者编号：")), 0, 0);
    grid->addLayout(numberRow, 0, 1, 1, 3);
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(m_type, 1);
    typeRow->addWidget(typeButton);
    const QList<QPair<QString, QWidget *>> left = {
        {QStringLiteral("读者姓名："), m_name},
        {QStringLiteral("读者性别："), m_sex},
        {QStringLiteral("押金金额："), m_deposit},
        {QStringLiteral("办证日期："), m_issue},
        {QStringLiteral("截止日期："), m_expiry},
        {QStringLiteral("电子邮件："), m_email},
    };
    const QList<QPair<QString, QWidget *>> right = {
        {QStringLiteral("读者类型："), nullptr},
        {QStringLiteral("单位部门："), m_department},
        {QStringLiteral("出生日期："), m_birth},
        {QStringLiteral("无限制："), m_unlimited},
        {QStringLiteral("联系电话："), m_phone},
        {QStringLiteral("读者状态："), m_status},
    };
    for (int i = 0; i < left.size(); ++i) {
        grid->addWidget(label(left[i].first), i + 1, 0);
        grid->addWidget(left[i].second, i + 1, 1);
        grid->addWidget(label(right[i].first), i + 1, 2);
        if (right[i].second)
            grid->addWidget(right[i].second, i + 1, 3);
        else
            grid->addLayout(typeRow, i + 1, 3);
    }
    grid->addWidget(label(QStringLiteral("联系地址：")), 7, 0);
    grid->addWidget(m_address, 7, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("备注信息：")), 8, 0, Qt::AlignTop);
    grid->addWidget(m_remark, 8, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // The photo.
    m_picture = new QLabel(QStringLiteral("此处为照片"), this);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFixedSize(150, 190);
    m_picture->setFrameShape(QFrame::Box);
    auto *photoButton = ui::makeButton(QStringLiteral("选择照片"), this);
    photoButton->setObjectName(QStringLiteral("choosePhoto"));
    auto *noPhotoButton = ui::makeButton(QStringLiteral("取消照片"), this);
    noPhotoButton->setObjectName(QStringLiteral("removePhoto"));
    auto *cameraButton = ui::makeButton(QStringLiteral("视频照相"), this);
    cameraButton->setObjectName(QStringLiteral("camera"));
    connect(photoButton, &QPushButton::clicked, this, &TfrmAddreader::choosePhoto);
    connect(noPhotoButton, &QPushButton::clicked, this, &TfrmAddreader::removePhoto);
    connect(cameraButton, &QPushButton::clicked, this, &TfrmAddreader::openCamera);
    auto *photoColumn = new QVBoxLayout;
    photoColumn->addWidget(m_picture);
    photoColumn->addWidget(photoButton);
    photoColumn->addWidget(noPhotoButton);
    photoColumn->addWidget(cameraButton);
    photoColumn->addStretch();

    auto *top = new QHBoxLayout;
    top->addWidget(info, 1);
    top->addLayout(photoColumn);

    // The bottom panel.
    m_numberWidth = ui::makeButton(QStringLiteral("设置编号宽度"), this);
    m_numberWidth->setObjectName(QStringLiteral("numberWidth"));
    m_numberWidth->setVisible(ctx.op().has(Right::SystemSettings));
    connect(m_numberWidth, &QPushButton::clicked, this, [this] {
        TfrmSetNumLength dialog(m_ctx, this);
        dialog.exec();
    });
    auto *saveButton = ui::makeButton(QStringLiteral("保存信息(&S)"), this);
    saveButton->setObjectName(QStringLiteral("save"));
    auto *cancelButton = ui::makeButton(QStringLiteral("取消退出(&C)"), this);
    cancelButton->setObjectName(QStringLiteral("cancel"));
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_numberWidth);
    bottom->addStretch();
    bottom->addWidget(saveButton);
    bottom->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);
    resize(820, sizeHint().height());

    const QList<QWidget *> order = {m_number, m_name, m_type, m_sex, m_department, m_birth, m_issue, m_unlimited,
        m_expiry, m_phone, m_email, m_address, m_status};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    setTabOrder(m_status, m_remark);
    ui::applyInputStyle(this);
    ui::guardTypedInput(this);
    ui::chainEnter(this, order);
    // Up and Down move between the inputs; a double click in the number proposes one.
    for (QWidget *w : QList<QWidget *> {m_number, m_name, m_type, m_deposit, m_birth, m_issue, m_unlimited, m_expiry,
             m_phone, m_email, m_address, m_status}) {
        w->installEventFilter(this);
        for (QWidget *inner : w->findChildren<QWidget *>())
            inner->installEventFilter(this);
    }
    startAdd();
}

bool TfrmAddreader::isAddMode() const
{
    return windowTitle() == kAddCaption;
}

void TfrmAddreader::startAdd()
{
    setWindowTitle(kAddCaption);
    m_loaded = newReader();
    m_proposed.clear();
    m_photo.clear();
    m_photoChanged = false;
    m_number->setReadOnly(false);
    m_autoNumber->setEnabled(true);
    setReader(m_loaded);
    m_expiry->setEnabled(false);
    showPhoto();
}

bool TfrmAddreader::startEdit(const QString &number)
{
    std::optional<Reader> found;
    QByteArray photo;
    const bool ok = ui::attempt(this, [&] {
        found = findReader(m_ctx.db(), number);
        if (!found)
            throw Error(QStringLiteral("读者资料已经不存在！"));
        photo = readerPhoto(m_ctx.db(), found->number);
    });
    if (!ok)
        return false;
    setWindowTitle(kEditCaption);
    m_loaded = *found;
    m_proposed.clear();
    m_photo = isPicture(photo) ? photo : QByteArray();
    m_photoChanged = false;
    // The number ties the reader to his loans, deposits and reservations: it stays.
    m_number->setReadOnly(true);
    m_autoNumber->setEnabled(false);
    setReader(m_loaded);
    showPhoto();
    return true;
}

void TfrmAddreader::fillLists()
{
    ui::attempt(this, [&] {
        const QString type = m_type->currentText();
        m_type->clear();
        m_type->addItems(readerTypeNames(m_ctx.db()));
        m_type->setCurrentText(type);
        const QString department = m_department->currentText();
        fillPickList(m_department, m_ctx.db(), QStringLiteral("单位部门"));
        m_department->setCurrentText(department);
    });
}

void TfrmAddreader::setReader(const Reader &r)
{
    m_number->setText(r.number);
    m_name->setText(r.name);
    m_type->setCurrentText(r.type);
    setChoice(m_sex, kSexes, r.sex.trimmed());
    m_department->setCurrentText(r.department);
    m_deposit->setText(r.deposit.toString());
    setDateOf(m_birth, r.birthDate);
    setDateOf(m_issue, r.issueDate);
    m_unlimited->setCurrentIndex(r.isUnlimited() ? 1 : 0);
    setDateOf(m_expiry, r.expiryDate);
    m_expiry->setEnabled(!r.isUnlimited());
    m_phone->setText(r.phone);
    m_email->setText(r.email);
    m_address->setText(r.address);
    setChoice(m_status, {kStatusNormal, kStatusLost, kStatusCancelled}, r.status.trimmed());
    m_remark->setPlainText(r.remark);
}

Reader TfrmAddreader::reader() const
{
    Reader r = m_loaded;
    r.number = m_number->text();
    r.name = m_name->text();
    r.type = m_type->currentText();
    r.sex = m_sex->currentText();
    r.department = m_department->currentText();
    r.birthDate = dateOf(m_birth);
    r.issueDate = dateOf(m_issue);
    r.unlimited = m_unlimited->currentText();
    r.expiryDate = dateOf(m_expiry);
    r.phone = m_phone->text();
    r.email = m_email->text();
    r.address = m_address->text();
    r.status = m_status->currentText();
    r.remark = m_remark->toPlainText();
    return r;
}

void TfrmAddreader::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    fillLists();
    focusNumber();
}

void TfrmAddreader::focusNumber()
{
    m_number->setFocus();
    m_number->selectAll();
}

void TfrmAddreader::autoNumber()
{
    if (!isAddMode())
        return;
    ui::attempt(this, [&] {
        m_proposed = proposeReaderNumber(m_ctx.db());
        m_number->setText(m_proposed);
    });
}

void TfrmAddreader::writeCard()
{
    const QString number = m_number->text().trimmed();
    if (number.isEmpty()) {
        ui::warn(QStringLiteral("请先输入读者编号，在写卡！"), this);
        focusNumber();
        return;
    }
    // Only the number of a stored reader goes on a card: a number typed for a reader not
    // saved yet may still be refused, and then the card would name somebody else.
    if (isAddMode()) {
        ui::warn(QStringLiteral("请先保存读者资料，再写卡！"), this);
        return;
    }
    std::optional<Reader> stored;
    if (!ui::attempt(this, [&] { stored = findReader(m_ctx.db(), number); }))
        return;
    if (!stored || stored->number != number) {
        ui::warn(QStringLiteral("读者资料已经不存在！"), this);
        return;
    }
    switch (writeCardNumber(m_ctx.card(), number)) {
    case CardWriteResult::TooLong:
        ui::message(
            ui::MessageKind::Critical, QStringLiteral("提示"), QStringLiteral("读者编号太长，不能写入读者卡！"), this);
        break;
    case CardWriteResult::Failed:
        ui::message(
            ui::MessageKind::Critical, QStringLiteral("提示"), QStringLiteral("初始化失败！请重新写入！"), this);
        break;
    case CardWriteResult::Ok:
        ui::info(QStringLiteral("写卡成功！请继续输入其它信息！"), this);
        m_name->setFocus();
        break;
    }
}

void TfrmAddreader::chooseType()
{
    Tfrmreadertype picker(m_ctx, this);
    picker.setPickerMode(true);
    picker.exec();
    fillLists();
    if (picker.selected())
        m_type->setCurrentText(picker.selectedName());
}

void TfrmAddreader::unlimitedChosen()
{
    if (m_unlimited->currentText() == QStringLiteral("否")) {
        m_expiry->setEnabled(true);
        setDateOf(m_expiry, cardExpiry(Clock::today(), m_ctx.settings().cardYears));
    } else {
        m_expiry->setEnabled(false);
    }
}

void TfrmAddreader::choosePhoto()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择照片"),
        m_ctx.dm().library().path(QStringLiteral("bookpic")),
        QStringLiteral("All (*.jpg *.jpeg *.png *.bmp *.gif);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg)"));
    if (!file.isEmpty())
        loadPhotoFile(file);
}

bool TfrmAddreader::loadPhotoFile(const QString &path)
{
    QByteArray jpeg;
    try {
        jpeg = photoFromFile(path);
    } catch (const Error &e) {
        ui::warn(e.message(), this);
        return false;
    }
    m_photo = jpeg;
    m_photoChanged = true;
    showPhoto();
    return true;
}

void TfrmAddreader::removePhoto()
{
    if (m_photo.isEmpty())
        return;
    m_photo.clear();
    m_photoChanged = true;
    showPhoto();
}

void TfrmAddreader::openCamera()
{
    TfrmZhaoxiang::openFor(m_ctx, this,
        {TfrmZhaoxiang::Purpose::Reader, [this] { return m_number->text(); }, [this] { focusNumber(); },
            [this](const devices::Snapshot &snapshot) {
                m_photo = snapshot.jpeg;
                m_photoChanged = true;
                showPhoto();
            }});
}

void TfrmAddreader::showPhoto()
{
    QPixmap pixmap;
    if (!m_photo.isEmpty() && pixmap.loadFromData(m_photo)) {
        m_picture->setPixmap(pixmap.scaled(m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        m_picture->setPixmap(QPixmap());
        m_picture->setText(QStringLiteral("此处为照片"));
    }
}

bool TfrmAddreader::save()
{
    const Reader r = reader();
    const bool add = isAddMode();
    const PhotoEdit photo = m_photoChanged ? PhotoEdit {true, m_photo} : PhotoEdit::keep();
    const QString folder = readerPhotoFolder(m_ctx.dm().library());
    SaveResult result;
    try {
        if (add) {
            const bool automatic = !m_proposed.isEmpty() && r.number.trimmed() == m_proposed;
            result = addReader(m_ctx.db(), m_ctx.op(), r, automatic, photo, folder);
        } else {
            result = updateReader(m_ctx.db(), m_ctx.op(), r, photo, folder);
        }
    } catch (const FieldError &e) {
        if (e.message() == kDuplicateNumber) {
            ui::message(ui::MessageKind::Critical, QStringLiteral("警告"), e.message(), this);
            focusNumber();
        } else {
            ui::warn(e.message(), this);
            ui::focusInput(this, e.field());
        }
        return false;
    } catch (const Error &e) {
        // The database's own words: anything but a number that exists.
        ui::warn(e.message(), this);
        return false;
    }
    m_savedNumber = result.number;
    ui::setTypedInput(this, false);
    emit readerSaved(result.number);
    if (add && result.number != r.number.trimmed()) {
        ui::info(
            QStringLiteral("读者编号%1已被其他读者使用，新读者的编号为%2！").arg(r.number.trimmed(), result.number),
            this);
    }
    if (!result.photoFileError.isEmpty())
        ui::warn(result.photoFileError, this);
    if (!add) {
        ui::info(QStringLiteral("读者资料修改成功！"), this);
        accept();
        return true;
    }
    if (ui::ask(QStringLiteral("提示"), QStringLiteral("读者保存成功！是否继续添加新读者"), this, true,
            ui::MessageKind::WarningQuestion)) {
        startAdd();
        focusNumber();
    } else {
        accept();
    }
    return true;
}

void TfrmAddreader::moveFocus(QWidget *from, bool down)
{
    struct Step {
        QWidget *input;
        QWidget *up;
        QWidget *down;
    };
    const Step steps[] = {
        {m_number, nullptr, m_name},
        {m_name, m_number, m_type},
        {m_type, m_name, m_sex},
        {m_deposit, m_department, m_birth},
        {m_birth, m_deposit, m_issue},
        {m_issue, m_birth, m_unlimited},
        {m_unlimited, m_issue, m_phone},
        {m_expiry, m_unlimited, m_phone},
        {m_phone, m_unlimited, m_email},
        {m_email, m_phone, m_address},
        {m_address, m_email, m_status},
        {m_status, m_address, nullptr},
    };
    for (const Step &s : steps) {
        if (s.input != from)
            continue;
        if (QWidget *to = down ? s.down : s.up) {
            to->setFocus(Qt::OtherFocusReason);
            if (auto *edit = qobject_cast<QLineEdit *>(to))
                edit->selectAll();
        }
        return;
    }
}

bool TfrmAddreader::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    if (event->type() == QEvent::MouseButtonDblClick && (widget == m_number || m_number->isAncestorOf(widget))) {
        autoNumber();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // An empty date shows no sections to step through, and the date input would keep Tab:
    // it moves on to the next input instead.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        for (QDateEdit *date : {m_birth, m_issue, m_expiry}) {
            if ((date == widget || date->isAncestorOf(widget)) && !dateOf(date).isValid()) {
                focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
                return true;
            }
        }
        return false;
    }
    if ((key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) || key->modifiers() != Qt::NoModifier)
        return false;
    for (QWidget *input : QList<QWidget *> {m_number, m_name, m_type, m_deposit, m_birth, m_issue, m_unlimited,
             m_expiry, m_phone, m_email, m_address, m_status}) {
        if (input == widget || input->isAncestorOf(widget)) {
            moveFocus(input, key->key() == Qt::Key_Down);
            return true;
        }
    }
    return false;
}

} // namespace tushu::ui
