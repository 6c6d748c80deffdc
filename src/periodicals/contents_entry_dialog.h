// 添加期刊目录 / 修改期刊目录: enters one article of an issue's table of contents.
#pragma once

#include "periodical_contents.h"

#include "screen_dialog.h"

#include <QDialog>
#include <QHash>

class QLineEdit;
class QPlainTextEdit;

namespace tushu::ui {

class AppContext;

// Six fields; 期刊名称, 期刊刊次 and 标题 are required. Enter moves on from 期刊名称 to 作者 and
// saves from there. After a new entry it offers the next one of the same issue. Each input's
// objectName is its column name.
class TfrmAddQikanMulu : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmAddQikanMulu(AppContext &ctx, QWidget *parent = nullptr);

    // A new entry of an issue (either may be empty), caption "添加期刊目录".
    void startAdd(const QString &periodical = QString(), const QString &issue = QString());
    // A stored entry, caption "修改期刊目录"; false (with the message) when it is gone.
    bool startEdit(qint64 id);
    bool isAddMode() const;
    // An entry was stored since the dialog was last started.
    bool saved() const { return m_saved; }

    QLineEdit *input(const QString &column) const { return m_inputs.value(column); }
    QPlainTextEdit *noteBox() const { return m_note; }
    // The save button (and Enter in 作者): false when refused or when the dialog closed.
    bool save();

private:
    void showEntry(const tushu::periodicals::ContentsEntry &entry);

    AppContext &m_ctx;
    tushu::periodicals::ContentsEntry m_entry;
    QHash<QString, QLineEdit *> m_inputs;
    QPlainTextEdit *m_note;
    bool m_saved = false;
};

} // namespace tushu::ui
