#pragma once

// 读者信息: the reader look-up of the card-status and deposit dialogs.

#include "readers.h"

#include <QObject>
#include <optional>

class QGridLayout;
class QLineEdit;
class QWidget;

namespace tushu::ui {

class AppContext;

// The reader look-up rows of a dialog: the reader number with the picker and 查询 beside
// it, then the name, the type and, where the dialog shows it, the deposit of the reader
// looked up. The dialog's action works on the reader looked up; editing the number
// forgets him. The boxes belong to the dialog; the rows go into its grid.
class ReaderLookupFields : public QObject {
    Q_OBJECT
public:
    // depositCaption: the caption of the deposit row ("读者押金：", "退还押金："), empty for
    // none; depositName: that box's object name.
    ReaderLookupFields(
        AppContext &ctx, QWidget *dialog, const QString &depositCaption = {}, const QString &depositName = {});

    // Puts the rows into two columns of a grid from `row` on (captions aligned as given);
    // gives the next free row.
    int addRows(QGridLayout *grid, int row, Qt::Alignment captionAlignment = {});

    // 查询 (or Enter, or a choice in the picker): false with "没有找到该读者，请重新输入读者编号！".
    bool lookup();
    bool lookup(const QString &number);
    // The picker button: the chosen reader is looked up.
    void pickReader();
    // The guard of the dialog's action: true when a reader with a number, a name and a
    // type was looked up, else "请先输入读者编号！" and the focus in the number.
    bool requireReader();
    // Forgets the reader and empties the number.
    void clear();

    const std::optional<tushu::readers::Reader> &reader() const { return m_reader; }
    QLineEdit *numberBox() const { return m_number; }

signals:
    // Enter in the number found a reader.
    void readerEntered();

private:
    void showReader();

    AppContext &m_ctx;
    QWidget *m_dialog;
    QString m_depositCaption;
    QLineEdit *m_number;
    QWidget *m_numberRow;
    QLineEdit *m_name;
    QLineEdit *m_type;
    QLineEdit *m_deposit = nullptr;
    std::optional<tushu::readers::Reader> m_reader;
};

} // namespace tushu::ui
