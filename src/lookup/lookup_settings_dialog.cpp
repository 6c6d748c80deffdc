/*
 * Builds the 联机查询设置 dialog: a form of service addresses and a timeout, above a table of Z39.50/SRU
 * targets. In each table row the name, host and database are text items, and the other columns are
 * spin boxes or combo boxes set as cell widgets. load() fills both parts from the configuration,
 * and targetList() reads the rows back into Z3950Target values. save() checks the addresses first
 * and the targets second, and it stops at the first problem with a warning and the field or row
 * selected. Only after every check passes does it write through saveServices and saveTargets. The
 * dialog is accepted only when save() returns true.
 */
#include "lookup_settings_dialog.h"

#include "app_context.h"
#include "messages.h"
#include "screen_style.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::lookup;

namespace {

// These are the column indices of the target table, and ColumnCount sizes it; targetList relies on
// each column holding the widget that addTarget puts there.
enum Column { Name, Host, Port, Database, Syntax, Charset, Protocol, Records, ColumnCount };

QComboBox *choices(const QStringList &items, const QString &current)
{
    auto *box = new QComboBox;
    box->addItems(items);
    // A value not in the list, such as a charset "GBK" from the file, falls back to the first
    // item, and that item is what will later be saved.
    const int at = int(items.indexOf(current));
    box->setCurrentIndex(at < 0 ? 0 : at);
    return box;
}

} // namespace

TfrmLookupSettings::TfrmLookupSettings(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemSettings}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("联机查询设置"));
    // Each field gets an object name so that address() can find it by name.
    auto line = [this](const QString &name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    m_catalogue = line(QStringLiteral("catalogue"));
    m_catalogue->setPlaceholderText(QStringLiteral("http://主机[:端口]"));
    m_marcSearch = line(QStringLiteral("marcsearch"));
    m_siteCode = line(QStringLiteral("sitecode"));
    m_siteCode->setMaxLength(64);
    m_cover = line(QStringLiteral("cover"));
    m_imageSearch = line(QStringLiteral("imagesearch"));
    m_timeout = new QSpinBox(this);
    m_timeout->setObjectName(QStringLiteral("timeout"));
    // This is the same 2..300 range loadServices clamps to, so a loaded value always fits the spin
    // box.
    m_timeout->setRange(2, 300);
    m_timeout->setSuffix(QStringLiteral(" 秒"));

    auto *services = new QGroupBox(QStringLiteral("联机书目服务"), this);
    auto *form = new QFormLayout(services);
    form->addRow(QStringLiteral("主服务器（书目检索）："), m_catalogue);
    form->addRow(QStringLiteral("MARC检索服务："), m_marcSearch);
    form->addRow(QStringLiteral("站点代码："), m_siteCode);
    form->addRow(QStringLiteral("封面图片服务："), m_cover);
    form->addRow(QStringLiteral("网上图片搜索："), m_imageSearch);
    form->addRow(QStringLiteral("每次查找最长："), m_timeout);

    auto *targetBox = new QGroupBox(QStringLiteral("Z39.50 / SRU 服务器（备用2）"), this);
    m_targets = new QTableWidget(0, ColumnCount, targetBox);
    m_targets->setObjectName(QStringLiteral("targets"));
    m_targets->setHorizontalHeaderLabels(
        {QStringLiteral("名称"), QStringLiteral("主机"), QStringLiteral("端口"), QStringLiteral("数据库"),
            QStringLiteral("记录格式"), QStringLiteral("字符集"), QStringLiteral("协议"), QStringLiteral("记录数")});
    m_targets->horizontalHeader()->setSectionResizeMode(Host, QHeaderView::Stretch);
    m_targets->verticalHeader()->setVisible(false);
    m_targets->setSelectionBehavior(QAbstractItemView::SelectRows);
    QPushButton *add = ui::makeButton(QStringLiteral("添加"), targetBox);
    add->setObjectName(QStringLiteral("addTarget"));
    QPushButton *remove = ui::makeButton(QStringLiteral("删除"), targetBox);
    remove->setObjectName(QStringLiteral("removeTarget"));
    connect(add, &QPushButton::clicked, this, [this] {
        Z3950Target t;
        // A new row gets the default target values and a name numbered from the current row count:
        // with two rows it is "目标3". After a delete, that name can repeat, and save() then refuses
        // it.
        t.name = QStringLiteral("目标%1").arg(m_targets->rowCount() + 1);
        addTarget(t);
    });
    connect(remove, &QPushButton::clicked, this, &TfrmLookupSettings::removeTarget);
    auto *targetButtons = new QHBoxLayout;
    targetButtons->addWidget(add);
    targetButtons->addWidget(remove);
    targetButtons->addStretch();
    auto *targetLayout = new QVBoxLayout(targetBox);
    targetLayout->addWidget(m_targets, 1);
    targetLayout->addLayout(targetButtons);

    QPushButton *save = ui::makeButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("save"));
    QPushButton *cancel = ui::makeButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    // The dialog closes only on a successful save, so a refused value leaves it open with the
    // warning shown.
    connect(save, &QPushButton::clicked, this, [this] {
        if (this->save())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(save);
    bottom->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(services);
    layout->addWidget(targetBox, 1);
    layout->addLayout(bottom);
    resize(820, 520);
    // load() runs last because it writes into the widgets created above.
    load();
}

QLineEdit *TfrmLookupSettings::address(const QString &name) const
{
    // The names are "catalogue", "marcsearch", "sitecode", "cover" and "imagesearch"; any other
    // name gives null.
    return findChild<QLineEdit *>(name);
}

void TfrmLookupSettings::load()
{
    const OnlineServices s = loadServices(m_ctx.dm().config());
    m_catalogue->setText(s.catalogue.toString());
    m_marcSearch->setText(s.marcSearch.toString());
    m_siteCode->setText(s.siteCode);
    m_cover->setText(s.cover.toString());
    m_imageSearch->setText(s.imageSearch.toString());
    m_timeout->setValue(s.timeoutSeconds);
    // The rows are cleared first, so calling load() again replaces the rows instead of adding to
    // them.
    m_targets->setRowCount(0);
    for (const Z3950Target &t : loadTargets(m_ctx.dm().config()))
        addTarget(t);
}

void TfrmLookupSettings::addTarget(const Z3950Target &t)
{
    const int row = m_targets->rowCount();
    m_targets->insertRow(row);
    m_targets->setItem(row, Name, new QTableWidgetItem(t.name));
    m_targets->setItem(row, Host, new QTableWidgetItem(t.host));
    m_targets->setItem(row, Database, new QTableWidgetItem(t.database));
    auto *port = new QSpinBox;
    // The 1..65535 range agrees with the port check in problem().
    port->setRange(1, 65535);
    port->setValue(t.port);
    m_targets->setCellWidget(row, Port, port);
    m_targets->setCellWidget(row, Syntax,
        choices(
            {QStringLiteral("UNIMARC"), QStringLiteral("CNMARC"), QStringLiteral("USMARC"), QStringLiteral("MARC21")},
            t.syntax.toUpper()));
    m_targets->setCellWidget(row, Charset, choices({QStringLiteral("UTF-8"), QStringLiteral("GB18030")}, t.charset));
    m_targets->setCellWidget(row, Protocol,
        choices({QStringLiteral("Z39.50"), QStringLiteral("SRU")},
            t.protocol == Z3950Target::Protocol::Sru ? QStringLiteral("SRU") : QStringLiteral("Z39.50")));
    auto *records = new QSpinBox;
    // The 1..50 range matches the clamp in loadTargets.
    records->setRange(1, 50);
    records->setValue(t.maxRecords);
    m_targets->setCellWidget(row, Records, records);
}

void TfrmLookupSettings::removeTarget()
{
    // currentRow() is -1 when no row is current, and then only a warning is shown.
    const int row = m_targets->currentRow();
    if (row < 0) {
        ui::warn(QStringLiteral("请选中一条记录！"), this);
        return;
    }
    m_targets->removeRow(row);
}

QList<Z3950Target> TfrmLookupSettings::targetList() const
{
    QList<Z3950Target> out;
    for (int row = 0; row < m_targets->rowCount(); ++row) {
        auto text
            = [&](int c) { return m_targets->item(row, c) ? m_targets->item(row, c)->text().trimmed() : QString(); };
        // The casts rely on each row having been made by addTarget, which puts combo boxes in
        // Syntax, Charset and Protocol and spin boxes in Port and Records.
        auto combo = [&](int c) { return qobject_cast<QComboBox *>(m_targets->cellWidget(row, c))->currentText(); };
        auto spin = [&](int c) { return qobject_cast<QSpinBox *>(m_targets->cellWidget(row, c))->value(); };
        Z3950Target t;
        t.name = text(Name);
        t.host = text(Host);
        t.database = text(Database);
        t.port = spin(Port);
        t.syntax = combo(Syntax);
        t.charset = combo(Charset);
        t.protocol
            = combo(Protocol) == QLatin1String("SRU") ? Z3950Target::Protocol::Sru : Z3950Target::Protocol::Z3950;
        t.maxRecords = spin(Records);
        out << t;
    }
    return out;
}

bool TfrmLookupSettings::save()
{
    OnlineServices s;
    const QList<QPair<QLineEdit *, QUrl *>> addresses = {{m_catalogue, &s.catalogue}, {m_marcSearch, &s.marcSearch},
        {m_cover, &s.cover}, {m_imageSearch, &s.imageSearch}};
    // An empty address is allowed and saved as empty, meaning the service is unused. A non-empty
    // address that serviceAddress refuses stops the save with its text selected.
    for (const auto &[input, url] : addresses) {
        const QString text = input->text().trimmed();
        *url = serviceAddress(text);
        if (!text.isEmpty() && url->isEmpty()) {
            ui::warn(QStringLiteral("服务器地址只能是 http:// 或 https:// 开头的网址！"), this);
            input->setFocus();
            input->selectAll();
            return false;
        }
    }
    s.siteCode = m_siteCode->text().trimmed();
    s.timeoutSeconds = m_timeout->value();
    const QList<Z3950Target> targets = targetList();
    QStringList names;
    // The targets are checked in table order, and the first problem found stops the save with its
    // row selected.
    for (int row = 0; row < targets.size(); ++row) {
        QString problem = targets.at(row).problem();
        // Duplicate names are checked only when a row passes problem(). Trimmed names are compared
        // case-sensitively with those of earlier rows, so for two rows named "A" the second is
        // flagged.
        if (problem.isEmpty() && names.contains(targets.at(row).name))
            problem = QStringLiteral("名称不能重复！");
        if (!problem.isEmpty()) {
            ui::warn(problem, this);
            m_targets->selectRow(row);
            return false;
        }
        names << targets.at(row).name;
    }
    Config &config = m_ctx.dm().config();
    // The services are written first; the || stops at the first failure, so the targets are not
    // written when the services could not be.
    if (!saveServices(config, s) || !saveTargets(config, targets)) {
        ui::warn(QStringLiteral("无法写入配置文件！"), this);
        return false;
    }
    ui::info(QStringLiteral("保存成功！"), this);
    return true;
}

} // namespace tushu::ui
