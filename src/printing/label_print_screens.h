// 书籍条码书标打印, 打印期刊条形码, 打印读者条形码、读者借阅证: labels of chosen records with their preview.
#pragma once

#include "label_records.h"
#include "label_rendering.h"
#include "screen_dialog.h"

#include <QList>
#include <QPair>
#include <memory>

class QButtonGroup;
class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QTreeWidget;
class QTreeWidgetItem;

namespace tushu::ui {

class AppContext;

// What the three label screens share: the records are chosen with the class tree (books
// and periodicals), the query builder or "显示全部"; the labels of the checked template
// are shown at once in the preview beside them, drawn again after every change;
// "开始打印" prints them. Needs 报表打印.
class LabelPrintScreen : public ScreenDialog {
    Q_OBJECT
public:
    ~LabelPrintScreen() override;

    // "显示全部": every record of the table.
    void showAll();
    // A class of the tree: the records whose class begins with the code.
    void showClass(const QString &code);
    // The records of a query-builder condition.
    void showCondition(const tushu::query::SqlFragment &condition);
    // Checks a template choice (by template name) and draws its labels.
    void chooseTemplate(const QString &name);
    const QString &templateName() const { return m_templateName; }
    int recordCount() const;
    int pageCount() const;
    // What the last drawing has to say (readers without photo, codes that cannot be drawn).
    QString note() const;
    QPrintPreviewWidget *preview() const { return m_preview; }
    QPrinter *printer() const { return m_printer; }

protected:
    LabelPrintScreen(AppContext &ctx, tushu::printing::LabelSource source, const QString &caption,
        const QList<QPair<QString, QString>> &choices, QWidget *parent);
    void showEvent(QShowEvent *event) override;
    // The condition of the query builder; empty when it was closed without one.
    virtual std::optional<tushu::query::SqlFragment> askCondition();

private:
    void render();
    void loadTree();
    void treeClicked(QTreeWidgetItem *item);
    void advancedQuery();
    void print();
    void setRecords(std::shared_ptr<tushu::printing::LabelRecords> records);

    AppContext &m_ctx;
    tushu::printing::LabelSource m_source;
    QString m_templateName;
    tushu::printing::LabelTemplate m_template;
    std::shared_ptr<tushu::printing::LabelRecords> m_records;
    QTreeWidget *m_tree = nullptr;
    QButtonGroup *m_choices;
    QPrinter *m_printer;
    QPrintPreviewWidget *m_preview;
    QLabel *m_count;
    QLabel *m_note;
};

// 书籍条码书标打印: book barcodes and the four spine labels.
class TfrmAllBook : public LabelPrintScreen {
    Q_OBJECT
public:
    explicit TfrmAllBook(AppContext &ctx, QWidget *parent = nullptr);
};

// 打印期刊条形码: periodical barcodes.
class TfrmAllqikan : public LabelPrintScreen {
    Q_OBJECT
public:
    explicit TfrmAllqikan(AppContext &ctx, QWidget *parent = nullptr);
};

// 打印读者条形码、读者借阅证: reader barcodes and borrowing cards with photo.
class TfrmAllreader : public LabelPrintScreen {
    Q_OBJECT
public:
    explicit TfrmAllreader(AppContext &ctx, QWidget *parent = nullptr);
};

} // namespace tushu::ui
