// 条码设计: the form-based designer of a label template, with a live preview from real rows.
#pragma once

#include "label_records.h"
#include "label_template.h"
#include "screen_dialog.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace tushu::ui {

class AppContext;

// The first sheet of a template drawn at screen size over the first rows.
class LabelSheetView : public QWidget {
    Q_OBJECT
public:
    explicit LabelSheetView(QWidget *parent = nullptr);
    void setSheet(const tushu::printing::LabelTemplate &t, const QList<tushu::printing::LabelRow> &rows);
    // The sheet as last drawn (for tests and screenshots).
    const QImage &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void redraw();

    tushu::printing::LabelTemplate m_template;
    QList<tushu::printing::LabelRow> m_rows;
    QImage m_image;
};

// 条码设计: the sheet (paper, margins, labels per row and column, label size and gaps) and
// each item of the label (a text with {字段} fields, the bar code with its kind and size,
// the photo box), its position, size and font. The preview follows every change; 保存
// writes report/NAME.json. Needs 报表打印.
class TfrmLabelDesign : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmLabelDesign(AppContext &ctx, QWidget *parent = nullptr);

    // Loads the library's template (the shipped one when it has none) and the rows the
    // preview draws; false (and told) when the name is unknown.
    bool openTemplate(const QString &name, std::shared_ptr<tushu::printing::LabelRecords> records);
    const tushu::printing::LabelTemplate &labelTemplate() const { return m_template; }
    void setLabelTemplate(const tushu::printing::LabelTemplate &t);
    // 保存: writes the template; false (and told) when it cannot.
    bool save();
    LabelSheetView *sheetView() const { return m_view; }

private:
    void sheetEdited();
    void itemChosen();
    void itemEdited();
    void addItem(tushu::printing::LabelItem::Kind kind);
    void removeItem();
    void restoreShipped();
    void fillItemList();
    void updatePreview();

    AppContext &m_ctx;
    tushu::printing::LabelTemplate m_template;
    QList<tushu::printing::LabelRow> m_rows;
    bool m_loading = false;

    QDoubleSpinBox *m_pageWidth;
    QDoubleSpinBox *m_pageHeight;
    QDoubleSpinBox *m_marginLeft;
    QDoubleSpinBox *m_marginTop;
    QSpinBox *m_columns;
    QSpinBox *m_rowsPerPage;
    QDoubleSpinBox *m_labelWidth;
    QDoubleSpinBox *m_labelHeight;
    QDoubleSpinBox *m_gapX;
    QDoubleSpinBox *m_gapY;
    QCheckBox *m_labelFrame;

    QListWidget *m_items;
    QLineEdit *m_text;
    QComboBox *m_field;
    QDoubleSpinBox *m_x;
    QDoubleSpinBox *m_y;
    QDoubleSpinBox *m_w;
    QDoubleSpinBox *m_h;
    QFontComboBox *m_font;
    QDoubleSpinBox *m_fontSize;
    QCheckBox *m_bold;
    QComboBox *m_align;
    QComboBox *m_symbology;
    QCheckBox *m_showText;
    QCheckBox *m_frame;
    LabelSheetView *m_view;
};

} // namespace tushu::ui
