/*
 * Builds the reader entry form, fills it from a stored reader or a blank one, and turns its inputs
 * back into a Reader for addReader or updateReader. The window caption doubles as the mode:
 * startAdd and startEdit set it, and isAddMode, autoNumber, writeCard, openWebPassword and save
 * read it. m_loaded keeps the record as loaded, and reader() lays the inputs over it, so fields
 * without an input, such as the deposit, pass through unchanged. Photo edits wait in m_photo and
 * m_photoChanged until save sends them. Date inputs use kNoDate to stand for an empty date.
 */
#include "reader_entry_dialog.h"

#include "app_context.h"
#include "entry_form.h"
#include "camera_window.h"
#include "card_reader.h"
#include "clock.h"
#include "messages.h"
#include "pick_list_boxes.h"
#include "reader_type_list.h"
#include "web_password_dialog.h"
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
// save compares a FieldError's message with this text to show a duplicate number as a critical
// warning and return to the number.
const QString kDuplicateNumber = QStringLiteral("读者编号已经存在！请重新输入！");

// A date input that may be empty: its lowest date stands for "no date" and shows blank.
const QDate kNoDate(1900, 1, 1);

// Watches the calendar popup of one date input, which owns the watcher, and moves the popup to
// today's month when the input is blank.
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
        // Never consumes the event, so the popup still shows.
        return false;
    }

private:
    QDateEdit *m_edit;
};

// Lets a date input of the form stay empty, as it starts.
QDateEdit *blankable(QDateEdit *edit)
{
    // QDateEdit shows the special value text when the date equals its minimum, so kNoDate displays
    // as blank and no earlier date can be entered.
    edit->setMinimumDate(kNoDate);
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDate(kNoDate);
    edit->calendarWidget()->installEventFilter(new CalendarOpener(edit));
    return edit;
}

QDate dateOf(const QDateEdit *edit)
{
    // Turns the blank back into an invalid QDate, which is what a Reader holds for no date.
    return edit->date() == kNoDate ? QDate() : edit->date();
}

void setDateOf(QDateEdit *edit, const QDate &date)
{
    // An invalid date, or one not after kNoDate such as 1899-05-01, shows as blank.
    edit->setDate(date.isValid() && date > kNoDate ? date : kNoDate);
}

// Shows a stored value in a drop-down; a value the list does not offer is added for
// this reader, so saving him does not lose it.
void setChoice(QComboBox *combo, const QStringList &items, const QString &text)
{
    // For example, the items 男 and 女 with the stored text 未知 give three items with 未知 chosen; an
    // empty text matches no item and leaves nothing chosen.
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

    using K = FieldKind;
    auto *info = new QGroupBox(QStringLiteral("读者信息"), this);
    // The first string of each row is the key by which line(), combo() and input() fetch its input
    // below.
    m_form = new EntryForm(info,
        {
            {"读者编号", "读者编号：", K::Line, 0, 0, 2, {}, true},
            {"读者姓名", "读者姓名：", K::Line, 1, 0, 1, {}, true},
            {"读者类型", "读者类型：", K::PickList, 1, 1, 1, {}, true},
            {"读者性别", "读者性别：", K::Choice, 2, 0, 1, kSexes},
            {"单位部门", "单位部门：", K::PickList, 2, 1},
            {"押金金额", "押金金额：", K::Line, 3, 0},
            {"出生日期", "出生日期：", K::Date, 3, 1},
            {"办证日期", "办证日期：", K::Date, 4, 0},
            {"无限制", "无限制：", K::Choice, 4, 1, 1, {"否", "是"}},
            {"截止日期", "截止日期：", K::Date, 5, 0},
            {"联系电话", "联系电话：", K::Line, 5, 1},
            {"电子邮件", "电子邮件：", K::Line, 6, 0},
            {"读者状态", "读者状态：", K::Choice, 6, 1, 1, {kStatusNormal, kStatusLost, kStatusCancelled}},
            {"联系地址", "联系地址：", K::Line, 7, 0, 2},
            {"备注信息", "备注信息：", K::Text, 8, 0, 2},
        });
    info->setLayout(m_form->grid());
    // Columns 1 and 3 take the spare width.
    m_form->grid()->setColumnStretch(1, 1);
    m_form->grid()->setColumnStretch(3, 1);
    m_number = m_form->line(QStringLiteral("读者编号"));
    m_name = m_form->line(QStringLiteral("读者姓名"));
    m_type = m_form->combo(QStringLiteral("读者类型"));
    m_sex = m_form->combo(QStringLiteral("读者性别"));
    m_department = m_form->combo(QStringLiteral("单位部门"));
    m_deposit = m_form->line(QStringLiteral("押金金额"));
    m_birth = blankable(qobject_cast<QDateEdit *>(m_form->input(QStringLiteral("出生日期"))));
    m_issue = blankable(qobject_cast<QDateEdit *>(m_form->input(QStringLiteral("办证日期"))));
    m_unlimited = m_form->combo(QStringLiteral("无限制"));
    m_expiry = blankable(qobject_cast<QDateEdit *>(m_form->input(QStringLiteral("截止日期"))));
    m_phone = m_form->line(QStringLiteral("联系电话"));
    m_email = m_form->line(QStringLiteral("电子邮件"));
    m_address = m_form->line(QStringLiteral("联系地址"));
    m_status = m_form->combo(QStringLiteral("读者状态"));
    m_remark = qobject_cast<QPlainTextEdit *>(m_form->input(QStringLiteral("备注信息")));
    m_deposit->setReadOnly(true); // the balance moves through deposits only
    m_deposit->setAlignment(Qt::AlignRight);
    m_deposit->setToolTip(QStringLiteral("押金请在“充扣押金”中办理"));
    // The deposit, which is never typed, comes last in the Tab order.
    setTabOrder(m_remark, m_deposit);

    // Enter moves on past the deposit; Up and Down move between the inputs, past the sex and
    // the department, whose arrows step through their lists.
    m_form->enterFlow({"读者编号", "读者姓名", "读者类型", "读者性别", "单位部门", "出生日期", "办证日期", "无限制",
        "截止日期", "联系电话", "电子邮件", "联系地址", "读者状态"});
    m_form->arrowFlow({"读者编号", "读者姓名", "读者类型", "读者性别"});
    m_form->setArrows(QStringLiteral("读者性别"), {}, {});
    m_form->arrowFlow(
        {"单位部门", "押金金额", "出生日期", "办证日期", "无限制", "联系电话", "电子邮件", "联系地址", "读者状态"});
    m_form->setArrows(QStringLiteral("单位部门"), {}, {});
    // 截止日期 is left out of the second arrow chain and is given its own neighbours, 联系电话 and 无限制, by
    // hand.
    m_form->setArrows(QStringLiteral("截止日期"), QStringLiteral("联系电话"), QStringLiteral("无限制"));
    m_form->onPick(QStringLiteral("读者性别"), QStringLiteral("单位部门"));
    m_form->onPick(QStringLiteral("单位部门"), QStringLiteral("出生日期"));
    // activated fires only on the operator's choice and not on the setCurrentIndex in setReader,
    // so loading a reader never resets his expiry date.
    connect(m_unlimited, &QComboBox::activated, this, &TfrmAddreader::unlimitedChosen);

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
    m_form->addBeside(QStringLiteral("读者编号"), m_autoNumber);
    m_form->addBeside(QStringLiteral("读者编号"), cardButton);
    m_form->addBeside(QStringLiteral("读者类型"), typeButton);

    // The photo.
    m_picture = new QLabel(QStringLiteral("此处为照片"), this);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFixedSize(150, 190);
    m_picture->setFrameShape(QFrame::Box);
    auto *photoColumn = new QVBoxLayout;
    photoColumn->addWidget(m_picture);
    QPushButton *photoButton
        = ui::addRowButton(photoColumn, QStringLiteral("choosePhoto"), QStringLiteral("选择照片"), this);
    QPushButton *noPhotoButton
        = ui::addRowButton(photoColumn, QStringLiteral("removePhoto"), QStringLiteral("取消照片"), this);
    QPushButton *cameraButton
        = ui::addRowButton(photoColumn, QStringLiteral("camera"), QStringLiteral("视频照相"), this);
    photoColumn->addStretch();
    connect(photoButton, &QPushButton::clicked, this, &TfrmAddreader::choosePhoto);
    connect(noPhotoButton, &QPushButton::clicked, this, &TfrmAddreader::removePhoto);
    connect(cameraButton, &QPushButton::clicked, this, &TfrmAddreader::openCamera);

    auto *top = new QHBoxLayout;
    top->addWidget(info, 1);
    top->addLayout(photoColumn);

    // The bottom panel.
    auto *bottom = new QHBoxLayout;
    m_numberWidth = ui::addRowButton(bottom, QStringLiteral("numberWidth"), QStringLiteral("设置编号宽度"), this);
    // Shown only to an operator with the system settings right.
    m_numberWidth->setVisible(ctx.op().has(Right::SystemSettings));
    connect(m_numberWidth, &QPushButton::clicked, this, [this] {
        TfrmSetNumLength dialog(m_ctx, this);
        dialog.exec();
    });
    m_webPassword = ui::addRowButton(bottom, QStringLiteral("webPassword"), QStringLiteral("设置网上密码"), this);
    connect(m_webPassword, &QPushButton::clicked, this, &TfrmAddreader::openWebPassword);
    bottom->addStretch();
    QPushButton *saveButton = ui::addRowButton(bottom, QStringLiteral("save"), QStringLiteral("保存信息(&S)"), this);
    QPushButton *cancelButton
        = ui::addRowButton(bottom, QStringLiteral("cancel"), QStringLiteral("取消退出(&C)"), this);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);
    resize(820, sizeHint().height());

    ui::applyInputStyle(this);
    ui::guardTypedInput(this);
    // A double click in the number proposes one; Tab leaves an empty date.
    for (QWidget *w : QList<QWidget *> {m_number, m_birth, m_issue, m_expiry}) {
        w->installEventFilter(this);
        // Events may reach a date input's inner editor rather than the QDateEdit itself, so its
        // children are watched too.
        for (QWidget *inner : w->findChildren<QWidget *>())
            inner->installEventFilter(this);
    }
    // The dialog opens in add mode; a caller switches it with startEdit.
    startAdd();
}

// The caption is the only mode flag, so a caption set anywhere else changes what autoNumber,
// writeCard, openWebPassword and save do.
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
    m_webPassword->setEnabled(false);
    setReader(m_loaded);
    // This comes after setReader, which enables the expiry for a limited reader, so a new reader's
    // expiry always starts disabled.
    m_expiry->setEnabled(false);
    showPhoto();
}

bool TfrmAddreader::startEdit(const QString &number)
{
    std::optional<Reader> found;
    QByteArray photo;
    // The lookup and the photo read share one attempt; on failure nothing below runs, so the
    // dialog keeps its previous reader and mode.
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
    // Stored bytes that isPicture rejects are dropped and show the placeholder. Because
    // m_photoChanged stays false, save passes PhotoEdit::keep() unless the operator changes the
    // photo.
    m_photo = isPicture(photo) ? photo : QByteArray();
    m_photoChanged = false;
    // The number ties the reader to his loans, deposits and reservations: it stays.
    m_number->setReadOnly(true);
    m_autoNumber->setEnabled(false);
    m_webPassword->setEnabled(true);
    setReader(m_loaded);
    showPhoto();
    return true;
}

void TfrmAddreader::fillLists()
{
    // Both lists are reloaded from the database and the texts shown before are put back, so a
    // refresh after chooseType or on a new showing keeps the operator's choice.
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
    // Sex and status are trimmed before matching, so a stored value with trailing blanks still
    // selects its list item.
    setChoice(m_sex, kSexes, r.sex.trimmed());
    m_department->setCurrentText(r.department);
    // Display only: reader() never reads this input back, so the balance saved is the one in
    // m_loaded.
    m_deposit->setText(r.deposit.toString());
    setDateOf(m_birth, r.birthDate);
    setDateOf(m_issue, r.issueDate);
    // Index 1 is "是" in the 无限制 items.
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
    // The chosen text, "否" or "是", is stored as it is.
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
    // Only a show the program asks for reloads the lists and focuses the number.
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
        // m_proposed lets save tell addReader that the number was generated, as long as the
        // operator has not edited it.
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
    // The stored number must equal the typed one exactly before it goes on the card.
    if (!stored || stored->number != number) {
        ui::warn(QStringLiteral("读者资料已经不存在！"), this);
        return;
    }
    // Each result gets its own message; only success moves focus on to the name.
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
    // The lists are reloaded first, so a type just added in the picker is in the list before it is
    // chosen.
    fillLists();
    if (picker.selected())
        m_type->setCurrentText(picker.selectedName());
}

void TfrmAddreader::unlimitedChosen()
{
    if (m_unlimited->currentText() == QStringLiteral("否")) {
        m_expiry->setEnabled(true);
        // Choosing "否" always restarts the expiry from today with the configured card years,
        // overwriting any date already shown; "是" only disables the input and keeps its date.
        setDateOf(m_expiry, cardExpiry(Clock::today(), m_ctx.settings().cardYears));
    } else {
        m_expiry->setEnabled(false);
    }
}

void TfrmAddreader::choosePhoto()
{
    // The file dialog opens in the library's bookpic folder.
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择照片"),
        m_ctx.dm().library().path(QStringLiteral("bookpic")),
        QStringLiteral("All (*.jpg *.jpeg *.png *.bmp *.gif);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg)"));
    if (!file.isEmpty())
        loadPhotoFile(file);
}

bool TfrmAddreader::loadPhotoFile(const QString &path)
{
    QByteArray jpeg;
    // On an Error the message is shown, and m_photo, m_photoChanged and the picture stay as they
    // were.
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
    // With no photo it returns before marking a change.
    if (m_photo.isEmpty())
        return;
    m_photo.clear();
    m_photoChanged = true;
    showPhoto();
}

void TfrmAddreader::openCamera()
{
    // The callbacks give the camera the current number, return focus to the number input, and take
    // a snapshot's JPEG as a changed photo.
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
    // Bytes that do not decode show the placeholder text, as an empty photo does; a good picture
    // is scaled into the 150 by 190 label, keeping its aspect ratio.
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
    // The photo goes into the save only when it changed since the load; otherwise
    // PhotoEdit::keep() is passed.
    const PhotoEdit photo = m_photoChanged ? PhotoEdit {true, m_photo} : PhotoEdit::keep();
    const QString folder = readerPhotoFolder(m_ctx.dm().library());
    SaveResult result;
    try {
        if (add) {
            // A number counts as automatic only when the trimmed input still equals the one 自动编号
            // proposed; after an edit it is sent as typed.
            const bool automatic = !m_proposed.isEmpty() && r.number.trimmed() == m_proposed;
            result = addReader(m_ctx.db(), m_ctx.op(), r, automatic, photo, folder);
        } else {
            result = updateReader(m_ctx.db(), m_ctx.op(), r, photo, folder);
        }
    } catch (const FieldError &e) {
        // Only the duplicate-number message gets the critical box; any other FieldError focuses
        // the input it names.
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
    // The saved number is recorded and readerSaved is sent before any message box opens.
    m_savedNumber = result.number;
    ui::setTypedInput(this, false);
    emit readerSaved(result.number);
    // addReader may store a number other than the one typed; for example, typing 1001 and getting
    // 1002 back shows both numbers.
    if (add && result.number != r.number.trimmed()) {
        ui::info(
            QStringLiteral("读者编号%1已被其他读者使用，新读者的编号为%2！").arg(r.number.trimmed(), result.number),
            this);
    }
    // A photo file error is only reported; the reader stays saved.
    if (!result.photoFileError.isEmpty())
        ui::warn(result.photoFileError, this);
    if (!add) {
        ui::info(QStringLiteral("读者资料修改成功！"), this);
        accept();
        return true;
    }
    // Yes starts a blank add on the same dialog; no closes it as accepted.
    if (ui::ask(QStringLiteral("提示"), QStringLiteral("读者保存成功！是否继续添加新读者"), this, true,
            ui::MessageKind::WarningQuestion)) {
        startAdd();
        focusNumber();
    } else {
        accept();
    }
    return true;
}

void TfrmAddreader::openWebPassword()
{
    if (isAddMode())
        return;
    // Uses the number as loaded, not the text in the number input.
    TfrmReaderWebPassword dialog(m_ctx, m_loaded.number, this);
    dialog.exec();
}

bool TfrmAddreader::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    if (event->type() == QEvent::MouseButtonDblClick && (widget == m_number || m_number->isAncestorOf(widget))) {
        autoNumber();
        // Returns false so that the line edit still handles the double click itself.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // An empty date shows no sections to step through, and the date input would keep Tab:
    // it moves on to the next input instead.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        for (QDateEdit *date : {m_birth, m_issue, m_expiry}) {
            // Only a blank date input passes Tab on; a dated one keeps Tab for stepping through
            // its sections.
            if ((date == widget || date->isAncestorOf(widget)) && !dateOf(date).isValid()) {
                // Tab without Shift goes forward; Backtab or Shift+Tab goes back, and the event is
                // consumed.
                focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
                return true;
            }
        }
    }
    return false;
}

} // namespace tushu::ui
