// 添加 / 修改: enters or changes one audio-visual or other item.
#pragma once

#include "item_records.h"
#include "screen_dialog.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QTabWidget;

namespace tushu::ui {

class AppContext;
class EntryForm;

// 添加 / 修改: the entry screen of the item list. startAdd() or startEdit() first; the
// caption tells the modes apart. "保存信息(&S)" stores the record; in add mode the screen
// asks "保存成功！是否继续添加？（Y/N）", or with "复制当前信息" ticked starts the next record
// from the one just saved (all but its number and picture) without asking.
class TfrmAddYx : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmAddYx(AppContext &ctx, QWidget *parent = nullptr);

    void startAdd();
    bool startEdit(qint64 id);

    // The input of a column (its objectName is the column's name).
    QWidget *input(const QString &column) const;
    QCheckBox *copyBox() const { return m_copy; }
    QLabel *picture() const { return m_picture; }
    const tushu::items::ItemRecord &record() const { return m_record; }
    // True once a record was stored while the screen was open.
    bool saved() const { return m_saved; }

    // 保存信息(&S); true when the record was stored.
    bool save();
    // The class and publisher pickers, the file and picture buttons.
    void pickClass();
    void pickPublisher();
    void chooseFile();
    void choosePicture();
    // A picture's bytes, as "选择图片" takes them from a file.
    void setPicture(const QByteArray &jpeg);
    void dropPicture();

private:
    void showRecord();
    void readInputs();
    void showPicture(const QByteArray &bytes);

    AppContext &m_ctx;
    tushu::items::ItemRecord m_record;
    EntryForm *m_form;
    QTabWidget *m_pages;
    QCheckBox *m_copy;
    QLabel *m_picture;
    bool m_saved = false;
};

} // namespace tushu::ui
