// The quick-search bar of the periodical screens: a text, the field choices and 模糊查询.
#pragma once

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace tushu::ui {

// Enter in the text or the search button asks for a search with the text as typed, the
// chosen field (its index among the choices) and the fuzzy tick (ticked at first).
class SearchBar : public QWidget {
    Q_OBJECT
public:
    SearchBar(const QStringList &choices, QWidget *parent = nullptr);

    QLineEdit *textBox() const { return m_text; }
    QCheckBox *fuzzyBox() const { return m_fuzzy; }
    int choice() const;
    void setChoice(int index);

signals:
    void searchRequested(const QString &text, int choice, bool fuzzy);

private:
    QLineEdit *m_text;
    QButtonGroup *m_choices;
    QCheckBox *m_fuzzy;
};

} // namespace tushu::ui
