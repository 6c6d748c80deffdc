/*
 * A dialog for finding a periodical in the extended catalogue and handing one row back to the
 * caller. It builds four key checkboxes, each paired with an input, and keeps them in m_keys and
 * m_inputs in ExtendedKey order. tickKey makes the checkboxes act as a one-of-four choice. search
 * builds an extendedSearch for the ticked key, keeps it in m_last, and runs it on the catalogue
 * connection's grid. choose copies the current row into m_chosen and accepts; showEvent clears
 * m_chosen each time the dialog is shown, so chosenRow reflects only the latest showing.
 */
#include "extended_catalogue_dialog.h"

#include "list_grid.h"
#include "messages.h"
#include "screen_style.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::periodicals;
using namespace tushu::query;

TfrmFindCqbQikan::TfrmFindCqbQikan(Database &catalogue, QWidget *parent) : QDialog(parent), m_catalogue(catalogue)
{
    setWindowTitle(QStringLiteral("超强版查询期刊数据库"));
    resize(900, 520);

    auto *keys = new QGridLayout;
    const QStringList captions = {QStringLiteral("ISSN："), QStringLiteral("刊名拼音："), QStringLiteral("期刊名称："),
        QStringLiteral("统一刊号：")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *box = new QCheckBox(captions.at(i), this);
        box->setObjectName(QStringLiteral("key%1").arg(i));
        auto *input = new QLineEdit(this);
        input->setObjectName(QStringLiteral("input%1").arg(i));
        // This reacts only to a user's click turning a box on. Programmatic setChecked calls in
        // tickKey do not trigger it. Clicking the ticked box off leaves no key ticked.
        connect(box, &QCheckBox::clicked, this, [this, i](bool on) {
            if (on)
                tickKey(ExtendedKey(i));
        });
        connect(input, &QLineEdit::returnPressed, this, &TfrmFindCqbQikan::search);
        // Two keys per row: index 3 goes to row 1, with its box in column 2 and its input in
        // column 3.
        keys->addWidget(box, i / 2, (i % 2) * 2);
        keys->addWidget(input, i / 2, (i % 2) * 2 + 1);
        m_keys << box;
        m_inputs << input;
    }
    m_fuzzy = new QCheckBox(QStringLiteral("模糊查询"), this);
    m_fuzzy->setObjectName(QStringLiteral("fuzzy"));
    QPushButton *go = ui::makeButton(QStringLiteral("查询"), this);
    go->setObjectName(QStringLiteral("search"));
    connect(go, &QPushButton::clicked, this, &TfrmFindCqbQikan::search);
    keys->addWidget(m_fuzzy, 0, 4);
    keys->addWidget(go, 1, 4);
    // Only the input columns stretch.
    keys->setColumnStretch(1, 1);
    keys->setColumnStretch(3, 1);

    using F = ColumnFormat;
    // The title defaults to the field name, so only 期刊价格 is shown under a different caption, 价格.
    auto col = [](const char *field, int width, const char *title = nullptr, F format = F::Text) {
        return GridColumn(QString::fromUtf8(field), QString::fromUtf8(title ? title : field), width, format);
    };
    m_grid = new ListGrid(catalogue, this);
    m_grid->setObjectName(QStringLiteral("results"));
    m_grid->setSelection(ListGrid::Selection::Rows);
    m_grid->setColumns({col("期刊名称", 200), col("ISSN", 100), col("主编信息", 100), col("期刊价格", 70, "价格"),
        col("中图分类", 70), col("分类名称", 100), col("出版社名", 150), col("出版地点", 80)});
    connect(m_grid, &ListGrid::rowActivated, this, [this] { choose(); });

    QPushButton *take = ui::makeButton(QStringLiteral("选中当前期刊"), this);
    take->setObjectName(QStringLiteral("choose"));
    QPushButton *cancel = ui::makeButton(QStringLiteral("取消"), this);
    connect(take, &QPushButton::clicked, this, [this] { choose(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(take);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(keys);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
}

QCheckBox *TfrmFindCqbQikan::keyBox(ExtendedKey key) const
{
    return m_keys.at(int(key));
}

QLineEdit *TfrmFindCqbQikan::keyInput(ExtendedKey key) const
{
    return m_inputs.at(int(key));
}

void TfrmFindCqbQikan::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // A stale choice from an earlier showing is cleared, and ISSN is ticked only on the first
    // showing, so later showings keep the key the user last chose.
    m_chosen.reset();
    if (!m_shownOnce) {
        m_shownOnce = true;
        tickKey(ExtendedKey::Issn);
    }
}

void TfrmFindCqbQikan::tickKey(ExtendedKey key)
{
    // Every other box is unticked, so at most one key is ticked after this call.
    for (int i = 0; i < m_keys.size(); ++i)
        m_keys.at(i)->setChecked(i == int(key));
    m_inputs.at(int(key))->selectAll();
    m_inputs.at(int(key))->setFocus();
}

void TfrmFindCqbQikan::search()
{
    // With nothing ticked, m_last keeps the previous search and it runs again. If nothing has ever
    // been searched, the call does nothing.
    for (int i = 0; i < m_keys.size(); ++i) {
        if (m_keys.at(i)->isChecked())
            m_last = extendedSearch(ExtendedKey(i), m_inputs.at(i)->text(), m_fuzzy->isChecked());
    }
    if (!m_last)
        return;
    const RecordQuery query = *m_last;
    // The count message appears only when the query ran without an error.
    if (ui::attempt(this, [&] { m_grid->setQuery(query); }))
        ui::info(QStringLiteral("共找到 %1 条期刊！").arg(m_grid->rowCount()), this);
}

bool TfrmFindCqbQikan::choose()
{
    // Fails without closing when there are no rows or no current row.
    if (m_grid->rowCount() == 0 || m_grid->currentRow() < 0)
        return false;
    const GridRow row = m_grid->currentRecord();
    QHash<QString, QVariant> values;
    // Every result field is copied under its name, not just the grid's visible columns.
    for (const QString &field : m_grid->model()->resultFields())
        values.insert(field, row.value(field));
    m_chosen = values;
    accept();
    return true;
}

} // namespace tushu::ui
