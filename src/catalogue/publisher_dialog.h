// 添加修改出版社: the ISBN prefix, name and place of one publisher.
#pragma once

#include "publishers.h"

#include "screen_dialog.h"

#include <QDialog>

class QLineEdit;

namespace tushu::ui {

class AppContext;

// 添加修改出版社: prefix, name and place of one publisher. Saving stores it at once.
class TfrmAddCbs : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmAddCbs(AppContext &ctx, QWidget *parent = nullptr);

    // The publisher to change; one with id 0 is added.
    void setPublisher(const tushu::catalogue::Publisher &p);
    tushu::catalogue::Publisher publisher() const;
    // 保存(&S): false (with the message shown, focus on the input) when refused.
    bool save();
    qint64 savedId() const { return m_savedId; }

private:
    AppContext &m_ctx;
    qint64 m_id = 0;
    qint64 m_savedId = 0;
    QLineEdit *m_isbn;
    QLineEdit *m_name;
    QLineEdit *m_place;
};

} // namespace tushu::ui
