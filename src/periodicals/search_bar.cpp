/*
 * Builds the quick-search row: a label, the text box taking the spare width, one radio button per
 * choice, the 模糊查询 tick and the 查询 button. The radio buttons sit in a QButtonGroup whose ids are
 * the choice indexes. The button and Enter in the text both emit searchRequested through one
 * lambda, which reads the text, the choice and the tick when the search is asked for.
 */
#include "search_bar.h"

#include "screen_style.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tushu::ui {

SearchBar::SearchBar(const QStringList &choices, QWidget *parent)
    : QWidget(parent),
      m_text(new QLineEdit(this)),
      m_choices(new QButtonGroup(this)),
      m_fuzzy(new QCheckBox(QStringLiteral("模糊查询"), this))
{
    m_text->setObjectName(QStringLiteral("searchBox"));
    m_fuzzy->setObjectName(QStringLiteral("fuzzy"));
    m_fuzzy->setChecked(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("查询内容："), this));
    row->addWidget(m_text, 1);
    for (int i = 0; i < choices.size(); ++i) {
        auto *radio = new QRadioButton(choices.at(i), this);
        // Only the first choice starts checked, so with any choices given one button is always
        // checked.
        radio->setChecked(i == 0);
        m_choices->addButton(radio, i);
        row->addWidget(radio);
    }
    row->addWidget(m_fuzzy);
    QPushButton *go = makeButton(QStringLiteral("查询"), this);
    go->setObjectName(QStringLiteral("search"));
    row->addWidget(go);
    auto ask = [this] { emit searchRequested(m_text->text(), choice(), m_fuzzy->isChecked()); };
    connect(go, &QPushButton::clicked, this, ask);
    connect(m_text, &QLineEdit::returnPressed, this, ask);
}

int SearchBar::choice() const
{
    // checkedId() is -1 when no button is checked, as with an empty choice list, and qMax turns
    // that into choice 0.
    return qMax(0, m_choices->checkedId());
}

void SearchBar::setChoice(int index)
{
    // button() gives null for an id the group lacks, so an index out of range changes nothing.
    if (QAbstractButton *b = m_choices->button(index))
        b->setChecked(true);
}

} // namespace tushu::ui
