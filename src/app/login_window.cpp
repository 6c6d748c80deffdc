/*
 * Runs the login. start() decides whether the first-operator form comes first. Each show made by
 * the program reloads the card reader, the settings and the operator names. tryLogin() checks the
 * password, then makes the main window once and shows it maximised. The main window's switch-user
 * signal brings this window back. Its program-end signal, like 取消 here, ends the run through
 * endProgram, which rejects the dialog and emits programEnd. Database errors arrive as Error and
 * are shown in message boxes.
 */
#include "login_window.h"
#include "states.h"

#include "app_context.h"
#include "first_operator_dialog.h"
#include "main_window.h"
#include "messages.h"
#include "skin.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace tushu::ui {

using namespace tushu;

namespace {

// The banner width is also the dialog's minimum width. The height applies only to the drawn
// fallback banner.
constexpr int kBannerWidth = 440;
constexpr int kBannerHeight = 120;

// The picture of a picture button: a round badge in the button's colour with a sign on it
// (an arrow through a door for the login, a cross for leaving).
QIcon badge(const QColor &colour, bool enter)
{
    QIcon icon;
    // Each sign is drawn twice, at pixel ratios 1 and 2, so the icon stays sharp on dense screens.
    // Coordinates stay in the 48-unit logical space both times.
    for (qreal dpr : {1.0, 2.0}) {
        const int size = 48;
        QPixmap pm(qRound(size * dpr), qRound(size * dpr));
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient centre sits up and to the left, which gives the badge its highlight.
        QRadialGradient g(QPointF(size * 0.35, size * 0.3), size * 0.7);
        g.setColorAt(0, colour.lighter(150));
        g.setColorAt(1, colour.darker(115));
        p.setBrush(g);
        p.setPen(QPen(colour.darker(150), 1.5));
        // The circle is inset by 2 so the 1.5-wide outline stays inside the pixmap.
        p.drawEllipse(QRectF(2, 2, size - 4, size - 4));
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (enter) {
            // The arrow's shaft and head, then a thinner bracket on the right for the door.
            p.drawLine(QPointF(13, 24), QPointF(29, 24));
            p.drawPolyline(QPolygonF({QPointF(23, 17), QPointF(30, 24), QPointF(23, 31)}));
            p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(27, 13), QPointF(35, 13), QPointF(35, 35), QPointF(27, 35)}));
        } else {
            p.drawLine(QPointF(16, 16), QPointF(32, 32));
            p.drawLine(QPointF(32, 16), QPointF(16, 32));
        }
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QToolButton *pictureButton(const QString &name, const QString &tip, const QIcon &icon, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setIcon(icon);
    b->setIconSize(QSize(40, 40));
    b->setAutoRaise(true);
    // The button takes no focus, so clicking it leaves keyboard focus in the inputs.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

Tfrmlogin::Tfrmlogin(AppContext &ctx, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("登录"));
    setObjectName(QStringLiteral("frmlogin"));

    // The skin is chosen once per run, before any window shows.
    if (!m_ctx.dm().neutralPresentation())
        app::applySkin(m_ctx.dm().library(), m_ctx.dm().config().skin());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("banner"));
    m_banner->setPixmap(banner());
    m_banner->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_banner);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(48, 18, 48, 16);
    body->setSpacing(14);
    auto *form = new QFormLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_names = new QComboBox(this);
    m_names->setObjectName(QStringLiteral("name"));
    // Not editable: only names read from the database can be chosen.
    m_names->setEditable(false);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("用户名："), m_names);
    form->addRow(QStringLiteral("密　码："), m_password);
    // Beside the inputs, the two pictures that log in and leave.
    m_loginPicture
        = pictureButton(QStringLiteral("loginPicture"), QStringLiteral("登录"), badge(QColor(0x2e8b57), true), this);
    m_cancelPicture
        = pictureButton(QStringLiteral("cancelPicture"), QStringLiteral("取消"), badge(QColor(0xc0392b), false), this);
    auto *inputs = new QHBoxLayout;
    inputs->setSpacing(6);
    inputs->addLayout(form, 1);
    inputs->addSpacing(10);
    inputs->addWidget(m_loginPicture, 0, Qt::AlignVCenter);
    inputs->addWidget(m_cancelPicture, 0, Qt::AlignVCenter);
    body->addLayout(inputs);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_login = new QPushButton(QStringLiteral("登录(&E)"), this);
    m_login->setObjectName(QStringLiteral("login"));
    // Enter logs in. 取消 has auto-default off so that, when it has focus, Enter still does not
    // leave.
    m_login->setDefault(true);
    m_login->setMinimumWidth(96);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setAutoDefault(false);
    m_cancel->setMinimumWidth(96);
    buttons->addWidget(m_login);
    buttons->addSpacing(8);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    body->addLayout(buttons);
    layout->addLayout(body);

    connect(m_login, &QPushButton::clicked, this, &Tfrmlogin::tryLogin);
    // 取消 and the cross both reach reject(), which ends the program.
    connect(m_cancel, &QPushButton::clicked, this, &Tfrmlogin::reject);
    connect(m_loginPicture, &QToolButton::clicked, this, &Tfrmlogin::tryLogin);
    connect(m_cancelPicture, &QToolButton::clicked, this, &Tfrmlogin::reject);

    // The dialog is at least as wide as the banner: a 380-wide size hint becomes 440.
    setFixedSize(sizeHint().expandedTo(QSize(kBannerWidth, 0)));
}

Tfrmlogin::~Tfrmlogin() = default;

TfrmFirstOperator *Tfrmlogin::firstOperatorForm() const
{
    return m_first;
}

QPixmap Tfrmlogin::banner() const
{
    const QString file
        = m_ctx.dm().neutralPresentation() ? QStringLiteral("photo/tsgtopoem.jpg") : QStringLiteral("photo/tsgtop.jpg");
    const QString path = m_ctx.dm().library().path(file);
    QPixmap picture;
    // The picture is stretched to width 440. Its height scales in proportion but is capped at 220:
    // 800×400 gives 440×220, while 800×600 (330) is squeezed to 220. IgnoreAspectRatio makes the
    // cap distort the picture rather than crop it. qMax stops a zero width from dividing by zero.
    if (QFileInfo(path).isFile() && picture.load(path) && !picture.isNull())
        return picture.scaled(kBannerWidth, qMin(picture.height() * kBannerWidth / qMax(1, picture.width()), 220),
            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    // No picture: a plain banner with the program's name.
    picture = QPixmap(kBannerWidth, kBannerHeight);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, kBannerWidth, kBannerHeight);
    g.setColorAt(0, QColor(0x1f4e79));
    g.setColorAt(1, QColor(0x3c7dbf));
    p.fillRect(picture.rect(), g);
    p.setPen(QColor(255, 255, 255, 40));
    // Faint diagonal stripes 18 px apart, each rising 120 px to the right. Starting at −120 lets
    // the stripes also cover the left corner.
    for (int x = -kBannerHeight; x < kBannerWidth; x += 18)
        p.drawLine(x, kBannerHeight, x + kBannerHeight, 0);
    QFont f = font();
    f.setPixelSize(30);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(f);
    // A dark copy 2 px down and to the right is drawn first as a shadow behind the white title.
    p.setPen(QColor(0, 0, 0, 70));
    p.drawText(picture.rect().translated(2, 2), Qt::AlignCenter, QStringLiteral("图书馆管理系统"));
    p.setPen(Qt::white);
    p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("图书馆管理系统"));
    return picture;
}

void Tfrmlogin::start()
{
    bool noOperator = false;
    // Without a database, or when counting fails, noOperator stays false and the login shows.
    if (m_ctx.hasDb()) {
        try {
            noOperator = operatorCount(m_ctx.db()) == 0;
        } catch (const Error &) {
            // The login reports the trouble when someone tries to log in.
        }
    }
    if (!noOperator) {
        show();
        return;
    }
    // The form parents to this window and deletes itself on close, and m_first then reads null.
    m_first = new TfrmFirstOperator(m_ctx, this);
    m_first->setAttribute(Qt::WA_DeleteOnClose);
    // After the operator is made, the login shows with focus in the password box.
    connect(m_first, &QDialog::accepted, this, [this] {
        m_passwordFirst = true;
        show();
    });
    connect(m_first, &QDialog::rejected, this, &Tfrmlogin::endProgram);
    m_first->show();
    // Centred once shown.
    centre(m_first);
}

void Tfrmlogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events, such as a restore by the window system, do not re-centre or reload.
    // Only show() calls made by the program clear the inputs and reread the names.
    if (event->spontaneous())
        return;
    centre(this);
    reload();
}

void Tfrmlogin::centre(QWidget *window)
{
    // Moves the window so its centre meets the centre of the screen's available area.
    if (QScreen *s = window->screen())
        window->move(s->availableGeometry().center() - window->rect().center());
}

void Tfrmlogin::reload()
{
    Config &config = m_ctx.dm().config();
    m_background = config.backgroundPicture();
    const int port = config.comPort();
    // A nonzero return from open() counts as failure. The reader is opened only when the settings
    // ask for it at start.
    if (config.openCardAtStart() && m_ctx.card().open(port) != 0)
        ui::message(ui::MessageKind::Critical, QStringLiteral("错误"),
            QStringLiteral("读卡机初始化失败！请在系统设置里进行设置！"), this);

    m_names->clear();
    // Clears a placeholder left by an earlier failed read.
    m_names->setPlaceholderText(QString());
    m_password->clear();
    if (m_ctx.hasDb()) {
        try {
            // The settings load before the names, so when the settings fail the name list stays
            // empty.
            m_ctx.setSettings(loadLoginSettings(m_ctx.db()));
            m_names->addItems(operatorNames(m_ctx.db()));
        } catch (const Error &e) {
            // The names could not be read (the server is away): the box says so rather than
            // look as if there were no operators, and 登录 reads them again.
            m_names->setPlaceholderText(e.message().section(QLatin1Char('\n'), 0, 0));
            ui::message(ui::MessageKind::Critical, QStringLiteral("错误"), e.message(), this);
        }
    }
    if (m_names->count() > 0)
        m_names->setCurrentIndex(0);
    // std::exchange reads the flag and resets it, so only the first show after the operator is
    // created puts focus in the password box.
    if (std::exchange(m_passwordFirst, false))
        m_password->setFocus();
    else
        m_login->setFocus();
}

bool Tfrmlogin::tryLogin()
{
    // An empty list is read again. If names come back, the login stops so the operator can pick
    // one. If the list stays empty, the login attempt goes ahead.
    if (m_names->count() == 0 && m_ctx.hasDb()) {
        try {
            m_names->addItems(operatorNames(m_ctx.db()));
            m_names->setPlaceholderText(QString());
        } catch (const Error &e) {
            ui::message(ui::MessageKind::Critical, QStringLiteral("错误"), e.message(), this);
            return false;
        }
        if (m_names->count() > 0) {
            // The names are back: the operator picks his own before logging in.
            m_names->setCurrentIndex(0);
            m_names->setFocus();
            return false;
        }
    }
    try {
        Database &db = m_ctx.db();
        m_ctx.setOperator(login(db, m_names->currentText(), m_password->text()));
    } catch (const FieldError &e) {
        // A FieldError on "name" sends focus to the list. Any other field is treated as the
        // password, which is selected for retyping.
        if (e.field() == QLatin1String("name")) {
            ui::message(ui::MessageKind::Warning, QStringLiteral("提示"), e.message(), this);
            m_names->setFocus();
        } else {
            ui::message(ui::MessageKind::Warning, QStringLiteral("警告"), e.message(), this);
            m_password->selectAll();
            m_password->setFocus();
        }
        return false;
    } catch (const Error &e) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("错误"), e.message(), this);
        return false;
    }

    hide();
    // The main window is made once. Later logins, after 切换用户, reuse it, so its signals are
    // connected only once.
    if (!m_main) {
        m_main = std::make_unique<Tfrmmain>(m_ctx);
        // Showing this window again goes through showEvent, which clears the password and rereads
        // the names.
        connect(m_main.get(), &Tfrmmain::switchUserRequested, this, &QWidget::show);
        connect(m_main.get(), &Tfrmmain::programEnd, this, &Tfrmlogin::endProgram);
    }
    m_main->showBackgroundPicture(m_background);
    m_main->applyOperator();
    // Fill the screen first: without a window manager a request to maximise does nothing.
    if (QScreen *s = screen())
        m_main->setGeometry(s->availableGeometry());
    m_main->showMaximized();
    // 显示超期 = 是: the book overdue list opens beside the main window (for an operator with 系统查询).
    if (m_ctx.settings().showOverdue.trimmed() == state::kYes)
        m_main->runCommand(QStringLiteral("bookOverdue"));
    return true;
}

void Tfrmlogin::reject()
{
    endProgram();
}

void Tfrmlogin::endProgram()
{
    // Calls the base reject directly, because this class's reject() calls endProgram.
    QDialog::reject();
    emit programEnd();
}

} // namespace tushu::ui
