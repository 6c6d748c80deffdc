/*
 * Builds the book entry dialog's look-up group and runs its searches without blocking the dialog.
 * An ISBN search tries the dialog's recall, then the pre-catalogue table, then a chain of lookup
 * sources picked by the server radio buttons; a title search runs the remote source alone. A chain
 * reports through its progress, sourceStarted and finished signals into chainFinished, which
 * either reports that nothing was found or hands the records to take; take has one picked when
 * several came back and emits recordChosen. The cover search is a separate source, so m_chain and
 * m_cover can run at once, and isBusy checks both.
 */
#include "book_lookup_group.h"

#include "app_context.h"
#include "catalogue_sources.h"
#include "extended_book_search.h"
#include "lookup_settings.h"
#include "lookup_store.h"
#include "messages.h"
#include "screen_style.h"
#include "source_registry.h"
#include "web_result_picker.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace tushu::ui {

using namespace tushu::lookup;

namespace {

// Shown only when an ISBN search ends empty with the remote catalogue as the outcome's source.
const QString kRemoteNotFound = QStringLiteral("未找到匹配记录！系统已经上传ISBN号到服务器，请2个工作日后在重新搜索！");

} // namespace

BookLookupGroup::BookLookupGroup(AppContext &ctx, QWidget *parent)
    : QGroupBox(QStringLiteral("特色功能：输入ISBN号或书籍名称自动通过互联网查找书目信息"), parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("lookupGroup"));
    // Every button is kept out of focus, so the cursor stays in the ISBN and title boxes while
    // buttons are clicked.
    auto button = [this](const QString &text, const QString &name) {
        QPushButton *b = ui::makeButton(text, this);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    m_isbn = new QLineEdit(this);
    m_isbn->setObjectName(QStringLiteral("isbnLookup"));
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("titleLookup"));
    QPushButton *search = button(QStringLiteral("查找"), QStringLiteral("isbnSearch"));
    QPushButton *cover = button(QStringLiteral("封面"), QStringLiteral("coverSearch"));
    QPushButton *images = button(QStringLiteral("网上搜图"), QStringLiteral("imageSearch"));
    m_extended = button(QStringLiteral("超强版"), QStringLiteral("extendedSearch"));
    // 超强版 shows only when the extended catalogue is switched on and a connection exists;
    // searchExtendedCatalogue checks the connection again when clicked.
    m_extended->setVisible(ctx.dm().extendedCatalogueOn() && ctx.dm().extendedCatalogue());
    connect(m_extended, &QPushButton::clicked, this, &BookLookupGroup::searchExtendedCatalogue);
    QPushButton *titleSearch = button(QStringLiteral("点击搜书名"), QStringLiteral("titleSearch"));
    m_stop = button(QStringLiteral("停止"), QStringLiteral("stopLookup"));
    m_main = new QRadioButton(QStringLiteral("主服务器"), this);
    m_main->setObjectName(QStringLiteral("mainServer"));
    m_main->setChecked(true);
    m_backup1 = new QRadioButton(QStringLiteral("备用1"), this);
    m_backup1->setObjectName(QStringLiteral("backup1"));
    m_backup2 = new QRadioButton(QStringLiteral("备用2"), this);
    m_backup2->setObjectName(QStringLiteral("backup2"));
    m_preCatalogue = new QCheckBox(QStringLiteral("预编书库"), this);
    m_preCatalogue->setObjectName(QStringLiteral("usePreCatalogue"));
    m_preCatalogue->setChecked(true);
    m_fuzzy = new QCheckBox(QStringLiteral("书名模糊搜索  提示：书名搜索适用于一些很旧的书或者没有ISBN号的书"), this);
    m_fuzzy->setObjectName(QStringLiteral("fuzzyTitle"));
    for (QWidget *w : std::initializer_list<QWidget *> {m_main, m_backup1, m_backup2, m_preCatalogue, m_fuzzy})
        w->setFocusPolicy(Qt::NoFocus);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("lookupProgress"));
    // The bar runs from 0 to 100: a chain starts it at 10, its progress signal moves it, and a
    // found record sets it to 100.
    m_bar->setRange(0, 100);
    m_bar->setMaximumHeight(14);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lookupStatus"));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->addWidget(new QLabel(QStringLiteral("ISBN号码："), this), 0, 0);
    grid->addWidget(m_isbn, 0, 1);
    auto *row = new QHBoxLayout;
    for (QWidget *w :
        std::initializer_list<QWidget *> {search, m_main, m_backup1, m_backup2, m_preCatalogue, cover, images})
        row->addWidget(w);
    row->addStretch();
    grid->addLayout(row, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("按书名搜："), this), 1, 0);
    grid->addWidget(m_title, 1, 1);
    auto *row2 = new QHBoxLayout;
    row2->addWidget(titleSearch);
    row2->addWidget(m_fuzzy);
    row2->addWidget(m_extended);
    row2->addStretch();
    grid->addLayout(row2, 1, 2);
    auto *row3 = new QHBoxLayout;
    row3->addWidget(m_bar, 1);
    row3->addWidget(m_status, 2);
    row3->addWidget(m_stop);
    grid->addLayout(row3, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 2);

    connect(search, &QPushButton::clicked, this, &BookLookupGroup::searchIsbn);
    connect(m_isbn, &QLineEdit::returnPressed, this, &BookLookupGroup::searchIsbn);
    connect(titleSearch, &QPushButton::clicked, this, &BookLookupGroup::searchTitle);
    connect(m_title, &QLineEdit::returnPressed, this, &BookLookupGroup::searchTitle);
    connect(cover, &QPushButton::clicked, this, &BookLookupGroup::searchCover);
    connect(images, &QPushButton::clicked, this, &BookLookupGroup::openImageSearch);
    connect(m_stop, &QPushButton::clicked, this, &BookLookupGroup::stop);
    // Only ticking the box warns; unticking it is silent.
    connect(m_fuzzy, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            ui::warn(QStringLiteral("模糊搜索会影响搜索速度，系统只显示搜索结果的前5条记录！请尽量精确搜索！"), this);
    });
    // Starts idle, with 停止 disabled, no status and the bar at 0.
    busy(false);
}

BookLookupGroup::~BookLookupGroup() = default;

void BookLookupGroup::setChoice(Choice choice)
{
    (choice == Choice::Main ? m_main : choice == Choice::Backup1 ? m_backup1 : m_backup2)->setChecked(true);
}

void BookLookupGroup::setUsePreCatalogue(bool on)
{
    m_preCatalogue->setChecked(on);
}

void BookLookupGroup::setFuzzy(bool on)
{
    m_fuzzy->setChecked(on);
}

bool BookLookupGroup::isBusy() const
{
    // The pointers outlive their runs, so a finished chain or cover source still exists; only
    // isRunning tells whether it is busy.
    return (m_chain && m_chain->isRunning()) || (m_cover && m_cover->isRunning());
}

void BookLookupGroup::busy(bool on, const QString &status)
{
    m_stop->setEnabled(on);
    m_status->setText(status);
    // The bar is reset only when going idle with no status, so a search that found records keeps
    // its bar value.
    if (!on && status.isEmpty())
        m_bar->setValue(0);
}

void BookLookupGroup::stop()
{
    if (m_chain)
        m_chain->stop();
    if (m_cover)
        m_cover->stop();
}

void BookLookupGroup::searchIsbn()
{
    // A second search while one runs is ignored, not queued; a running cover search also blocks
    // it.
    if (isBusy())
        return;
    const QString isbn = m_isbn->text().trimmed();
    if (isbn.isEmpty()) {
        // Enter on an empty box moves on to the book's number.
        if (sender() == m_isbn) {
            emit lookupDone();
            return;
        }
        ui::warn(QStringLiteral("请输入ISBN号！"), this);
        m_isbn->setFocus();
        return;
    }
    // m_lastIsbn keys a later cover search. m_typed keeps the untrimmed box text, which take emits
    // as the ISBN and chainFinished trims before storing in the pre-catalogue.
    m_lastIsbn = isbn;
    m_typed = m_isbn->text();
    // The local catalogue first, through the dialog's recall.
    if (m_recall && m_recall(isbn)) {
        // A recalled book needs no further look-up, so the box is cleared and the dialog moves on.
        m_isbn->clear();
        emit lookupDone();
        return;
    }
    if (m_preCatalogue->isChecked()) {
        QList<LookupRecord> found;
        // A database error here leaves ok false, and, like an empty result, falls through to the
        // online sources.
        const bool ok = ui::attempt(
            this, [&] { found = findInCatalogue(m_ctx.db(), CatalogueTable::PreCatalogue, LookupKey::Isbn, isbn); });
        if (ok && !found.isEmpty()) {
            m_key = LookupKey::Isbn;
            // Pre-catalogue hits start no cover search and use the general picker.
            take(found, false, false);
            return;
        }
    }
    // The radio buttons pick the list of source names; 备用2 takes whatever backup services the
    // settings name.
    if (m_main->isChecked())
        runChain({QStringLiteral("nlc"), CatalogueSource::sourceName(CatalogueSource::Kind::Remote)}, LookupKey::Isbn,
            isbn, QStringLiteral("系统正在搜索书籍内容，请稍后......"));
    else if (m_backup1->isChecked())
        runChain({CatalogueSource::sourceName(CatalogueSource::Kind::Remote)}, LookupKey::Isbn, isbn,
            QStringLiteral("系统正在连接到备用服务器搜索，请稍后......"));
    else
        runChain(backupServiceNames(m_ctx.dm()), LookupKey::Isbn, isbn, QStringLiteral("系统正在进行互联网检索......"));
}

void BookLookupGroup::searchTitle()
{
    if (isBusy())
        return;
    const QString title = m_title->text().trimmed();
    if (title.isEmpty()) {
        ui::warn(QStringLiteral("请输入书名！"), this);
        m_title->setFocus();
        return;
    }
    // For a title search m_typed holds the trimmed title; take then uses the chosen record's
    // 标准ISBN instead.
    m_typed = title;
    runChain({CatalogueSource::sourceName(CatalogueSource::Kind::Remote)}, LookupKey::Title, title,
        QStringLiteral("系统正在连接到服务器搜索，请稍后......"));
}

void BookLookupGroup::runChain(const QStringList &names, LookupKey key, const QString &text, const QString &status)
{
    m_key = key;
    // Replacing m_chain destroys the previous chain object, which is safe only because isBusy has
    // already refused a start while it runs.
    m_chain = std::make_unique<LookupChain>();
    for (const QString &name : names) {
        // Names that makeSource cannot build are skipped, so the chain may hold fewer sources than
        // names.
        if (std::unique_ptr<LookupSource> s = makeSource(m_ctx.dm(), name)) {
            // Fuzzy matching is set only on catalogue sources and only for title searches, so an
            // ISBN search is never fuzzy even with the box ticked.
            if (auto *c = qobject_cast<CatalogueSource *>(s.get()))
                c->setFuzzy(key == LookupKey::Title && m_fuzzy->isChecked());
            m_chain->add(std::move(s));
        }
    }
    connect(m_chain.get(), &LookupChain::progress, m_bar, &QProgressBar::setValue);
    connect(m_chain.get(), &LookupChain::sourceStarted, this, [this](const QString &name) {
        // Under 主服务器, an ISBN search changes the status text when the chain reaches the remote
        // catalogue.
        if (name == CatalogueSource::sourceName(CatalogueSource::Kind::Remote) && m_main->isChecked()
            && m_key == LookupKey::Isbn)
            busy(true, QStringLiteral("系统正在连接到备用服务器搜索，请稍后......"));
    });
    connect(m_chain.get(), &LookupChain::finished, this, &BookLookupGroup::chainFinished);
    busy(true, status);
    m_bar->setValue(10);
    m_chain->start(key, {text});
}

void BookLookupGroup::chainFinished(const ChainOutcome &outcome)
{
    // The bar is zeroed only for empty outcomes; with records it stays until the 100 set below.
    busy(false, outcome.records.isEmpty() ? QString() : QStringLiteral("搜索完成......"));
    // A stopped chain shows no message and leaves the boxes as they are.
    if (outcome.stopped)
        return;
    QLineEdit *box = m_key == LookupKey::Title ? m_title : m_isbn;
    if (outcome.records.isEmpty()) {
        const bool remote = outcome.source == CatalogueSource::sourceName(CatalogueSource::Kind::Remote);
        // A failure text from the chain takes precedence over both not-found messages.
        if (!outcome.failure.isEmpty())
            ui::message(ui::MessageKind::Information, QStringLiteral("提示"), outcome.failure, this);
        else if (remote && m_key == LookupKey::Isbn)
            ui::message(ui::MessageKind::Information, QStringLiteral("提示"), kRemoteNotFound, this);
        else
            ui::message(ui::MessageKind::Information, QStringLiteral("提示"), QStringLiteral("未找到匹配记录！"), this);
        box->selectAll();
        box->setFocus();
        emit nothingFound();
        return;
    }
    // What the main service found is kept for the next time.
    if (outcome.source == QLatin1String("nlc"))
        ui::attempt(this, [&] { storeInPreCatalogue(m_ctx.db(), m_ctx.op(), m_typed.trimmed(), outcome.records); });
    m_bar->setValue(100);
    // The remote catalogue's books have their own picker, which shows each one's ISBN.
    take(outcome.records, m_key == LookupKey::Isbn,
        outcome.source == CatalogueSource::sourceName(CatalogueSource::Kind::Remote));
}

void BookLookupGroup::take(const QList<LookupRecord> &records, bool startCover, bool remote)
{
    int chosen = 0;
    // A single record is taken without a picker. With several, cancelling the picker returns
    // without emitting anything and leaves the box as typed.
    if (records.size() > 1) {
        const std::optional<int> row
            = remote ? TfrmSelBookYc::pick(m_ctx, records, this) : TfrmSelWebBook::pick(m_ctx, records, m_key, this);
        if (!row)
            return;
        chosen = *row;
    }
    QLineEdit *box = m_key == LookupKey::Title ? m_title : m_isbn;
    // For an ISBN search the emitted ISBN is the box text as typed, spaces included, because
    // m_typed is not trimmed; for a title search it is the chosen record's 标准ISBN.
    const QString isbn = m_key == LookupKey::Title ? records.at(chosen).value(QStringLiteral("标准ISBN")) : m_typed;
    emit recordChosen(records.at(chosen), isbn);
    box->clear();
    // searchCover runs after the box has been cleared, so it falls back to the m_lastIsbn set when
    // the search began.
    if (startCover)
        searchCover();
    emit lookupDone();
}

void BookLookupGroup::searchCover()
{
    // Text in the ISBN box wins over the last ISBN searched; with neither, or with a cover search
    // still running, nothing starts.
    if (!m_isbn->text().trimmed().isEmpty())
        m_lastIsbn = m_isbn->text().trimmed();
    if (m_lastIsbn.isEmpty() || (m_cover && m_cover->isRunning()))
        return;
    // Each run builds a new source and drops the previous, finished one; if makeSource cannot
    // build it, m_cover stays null and nothing runs.
    m_cover = makeSource(m_ctx.dm(), QStringLiteral("cover"));
    if (!m_cover)
        return;
    connect(m_cover.get(), &LookupSource::recordFound, this, [this](const LookupRecord &r) {
        emit coverFound(r.value(QStringLiteral("文件")), r.value(QStringLiteral("图片")));
    });
    connect(
        m_cover.get(), &LookupSource::notFound, this, [this] { m_status->setText(QStringLiteral("未找到封面图片")); });
    // When the cover search ends, 停止 stays enabled only while the chain is still running.
    connect(m_cover.get(), &LookupSource::finished, this, [this] { m_stop->setEnabled(isBusy()); });
    m_stop->setEnabled(true);
    m_cover->start(LookupKey::Isbn, {m_lastIsbn});
}

void BookLookupGroup::searchExtendedCatalogue()
{
    Database *catalogue = m_ctx.dm().extendedCatalogue();
    if (!catalogue) {
        ui::warn(QStringLiteral("超强版数据库连接错误！"), this);
        return;
    }
    TfrmFindCqbBook search(m_ctx, *catalogue, this);
    // Nothing is taken unless the dialog is accepted with a row chosen; the row's 条形码 is then
    // emitted as its ISBN.
    if (search.exec() != QDialog::Accepted || !search.chosen())
        return;
    emit recordChosen(*search.chosen(), search.chosen()->value(QStringLiteral("条形码")));
    emit lookupDone();
}

bool BookLookupGroup::openImageSearch()
{
    if (!m_isbn->text().trimmed().isEmpty())
        m_lastIsbn = m_isbn->text().trimmed();
    const QUrl url = imageSearchAddress(loadServices(m_ctx.dm().config()), m_lastIsbn);
    // Returns false when no address can be built or the desktop cannot open it; with an empty box
    // and no earlier search, the ISBN passed is empty.
    return !url.isEmpty() && QDesktopServices::openUrl(url);
}

} // namespace tushu::ui
