/*
 * Provides the label template designer and its preview widget. TfrmLabelDesign keeps the template
 * being edited in m_template. openTemplate loads the template and the first page of record rows,
 * and setLabelTemplate pushes it into the sheet boxes. Each box change is written back through
 * sheetEdited or itemEdited, and then updatePreview hands the template and rows to LabelSheetView.
 * The view draws the whole page into an image scaled to the widget and paints it centred.
 * m_loading is raised while code fills the boxes, so their change signals do not write half-loaded
 * values back.
 */
#include "label_designer.h"

#include "app_context.h"
#include "error.h"
#include "label_rendering.h"
#include "messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::printing;

namespace {

// A photo item is listed by its field, a bar code by its text and kind, and any other item by its
// text.
QString itemText(const LabelItem &i)
{
    switch (i.kind) {
    case LabelItem::Kind::Barcode:
        return QStringLiteral("条码：%1（%2）").arg(i.text, symbologyName(i.symbology));
    case LabelItem::Kind::Photo:
        return QStringLiteral("照片：%1").arg(i.field);
    case LabelItem::Kind::Text:
        break;
    }
    return QStringLiteral("文字：%1").arg(i.text);
}

// Millimetre boxes run from 0 to max with one decimal and half-millimetre steps.
QDoubleSpinBox *millimetres(QWidget *parent, const QString &name, double max = 2000)
{
    auto *s = new QDoubleSpinBox(parent);
    s->setObjectName(name);
    s->setRange(0, max);
    s->setDecimals(1);
    s->setSingleStep(0.5);
    s->setSuffix(QStringLiteral(" mm"));
    return s;
}

} // namespace

LabelSheetView::LabelSheetView(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(320, 420);
    setAutoFillBackground(true);
    // The Mid background sets the white page apart from the widget around it.
    setBackgroundRole(QPalette::Mid);
}

void LabelSheetView::setSheet(const LabelTemplate &t, const QList<LabelRow> &rows)
{
    m_template = t;
    m_rows = rows;
    redraw();
}

void LabelSheetView::redraw()
{
    const QSizeF page = m_template.pageSize;
    // When there is no page size or the widget is too small, the earlier image is kept and nothing
    // is redrawn.
    if (page.isEmpty() || width() < 20 || height() < 20)
        return;
    // Pixels per millimetre that fit the page inside the widget, less 8 px on each side. A 436×436
    // widget and a 210×297 mm page give min(420/210, 420/297) ≈ 1.414, so the image is 296×419.
    const double dotsPerMm = qMin((width() - 16) / page.width(), (height() - 16) / page.height());
    m_image
        = QImage(qMax(1, int(page.width() * dotsPerMm)), qMax(1, int(page.height() * dotsPerMm)), QImage::Format_RGB32);
    // The image's resolution makes font points come out at the sheet's scale.
    m_image.setDotsPerMeterX(int(dotsPerMm * 1000));
    m_image.setDotsPerMeterY(int(dotsPerMm * 1000));
    m_image.fill(Qt::white);
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    RenderSummary summary;
    // Only one page is drawn. Rows beyond labelsPerPage are not shown, and cells past the last row
    // get a dashed outline.
    const int perPage = m_template.labelsPerPage();
    for (int i = 0; i < perPage; ++i) {
        const QRectF cell = m_template.labelRect(i);
        if (i < m_rows.size()) {
            // drawLabel receives the cell's corner in millimetres together with the scale, so it
            // works out the pixel positions itself.
            drawLabel(painter, m_template, m_rows.at(i), cell.topLeft(), dotsPerMm, summary);
        } else {
            // Labels without a row show where they lie.
            painter.setPen(QPen(Qt::lightGray, 1, Qt::DashLine));
            // The cell is given in millimetres, so both corner and size are multiplied by the
            // scale to get pixels.
            painter.drawRect(QRectF(cell.topLeft() * dotsPerMm, cell.size() * dotsPerMm));
        }
    }
    painter.end();
    // update() only schedules paintEvent, which copies the finished image to the screen.
    update();
}

void LabelSheetView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_image.isNull())
        return;
    // The image is centred; it is at least 16 px smaller than the widget in its limiting
    // direction.
    const QPoint at((width() - m_image.width()) / 2, (height() - m_image.height()) / 2);
    painter.drawImage(at, m_image);
}

void LabelSheetView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize changes the scale, so the page image is rebuilt at the new size.
    redraw();
}

TfrmLabelDesign::TfrmLabelDesign(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::ReportPrinting}, parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmLabelDesign"));
    setWindowTitle(QStringLiteral("条码设计"));
    resize(1150, 760);

    // The sheet.
    auto *sheet = new QGroupBox(QStringLiteral("纸张和标签"), this);
    auto *sheetForm = new QFormLayout(sheet);
    m_pageWidth = millimetres(sheet, QStringLiteral("pageWidth"));
    m_pageHeight = millimetres(sheet, QStringLiteral("pageHeight"));
    m_marginLeft = millimetres(sheet, QStringLiteral("marginLeft"));
    m_marginTop = millimetres(sheet, QStringLiteral("marginTop"));
    m_columns = new QSpinBox(sheet);
    m_columns->setObjectName(QStringLiteral("columns"));
    m_columns->setRange(1, 100);
    m_rowsPerPage = new QSpinBox(sheet);
    m_rowsPerPage->setObjectName(QStringLiteral("rows"));
    m_rowsPerPage->setRange(1, 100);
    m_labelWidth = millimetres(sheet, QStringLiteral("labelWidth"));
    m_labelHeight = millimetres(sheet, QStringLiteral("labelHeight"));
    m_gapX = millimetres(sheet, QStringLiteral("gapX"));
    m_gapY = millimetres(sheet, QStringLiteral("gapY"));
    m_labelFrame = new QCheckBox(QStringLiteral("打印标签边框"), sheet);
    m_labelFrame->setObjectName(QStringLiteral("labelFrame"));
    sheetForm->addRow(QStringLiteral("纸张宽度："), m_pageWidth);
    sheetForm->addRow(QStringLiteral("纸张高度："), m_pageHeight);
    sheetForm->addRow(QStringLiteral("左边距："), m_marginLeft);
    sheetForm->addRow(QStringLiteral("上边距："), m_marginTop);
    sheetForm->addRow(QStringLiteral("每行标签数："), m_columns);
    sheetForm->addRow(QStringLiteral("每页行数："), m_rowsPerPage);
    sheetForm->addRow(QStringLiteral("标签宽度："), m_labelWidth);
    sheetForm->addRow(QStringLiteral("标签高度："), m_labelHeight);
    sheetForm->addRow(QStringLiteral("横向间距："), m_gapX);
    sheetForm->addRow(QStringLiteral("纵向间距："), m_gapY);
    sheetForm->addRow(m_labelFrame);
    // Any change to a sheet box rewrites every sheet field of the template from all of the boxes.
    for (QDoubleSpinBox *s :
        {m_pageWidth, m_pageHeight, m_marginLeft, m_marginTop, m_labelWidth, m_labelHeight, m_gapX, m_gapY})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { sheetEdited(); });
    for (QSpinBox *s : {m_columns, m_rowsPerPage})
        connect(s, &QSpinBox::valueChanged, this, [this] { sheetEdited(); });
    connect(m_labelFrame, &QCheckBox::toggled, this, [this] { sheetEdited(); });

    // The items of a label.
    auto *itemsBox = new QGroupBox(QStringLiteral("标签内容"), this);
    auto *itemsLayout = new QVBoxLayout(itemsBox);
    m_items = new QListWidget(itemsBox);
    m_items->setObjectName(QStringLiteral("items"));
    // Choosing another item loads its values into the item boxes.
    connect(m_items, &QListWidget::currentRowChanged, this, [this] { itemChosen(); });
    itemsLayout->addWidget(m_items);
    auto *itemButtons = new QHBoxLayout;
    const auto button = [this](const QString &text, const QString &name, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    itemButtons->addWidget(
        button(QStringLiteral("添加文字"), QStringLiteral("addText"), [this] { addItem(LabelItem::Kind::Text); }));
    itemButtons->addWidget(button(
        QStringLiteral("添加条码"), QStringLiteral("addBarcode"), [this] { addItem(LabelItem::Kind::Barcode); }));
    itemButtons->addWidget(
        button(QStringLiteral("添加照片"), QStringLiteral("addPhoto"), [this] { addItem(LabelItem::Kind::Photo); }));
    itemButtons->addWidget(button(QStringLiteral("删除"), QStringLiteral("removeItem"), [this] { removeItem(); }));
    itemsLayout->addLayout(itemButtons);

    auto *itemForm = new QFormLayout;
    m_text = new QLineEdit(itemsBox);
    m_text->setObjectName(QStringLiteral("text"));
    m_field = new QComboBox(itemsBox);
    m_field->setObjectName(QStringLiteral("field"));
    m_x = millimetres(itemsBox, QStringLiteral("x"), 500);
    m_y = millimetres(itemsBox, QStringLiteral("y"), 500);
    m_w = millimetres(itemsBox, QStringLiteral("w"), 500);
    m_h = millimetres(itemsBox, QStringLiteral("h"), 500);
    m_font = new QFontComboBox(itemsBox);
    m_font->setObjectName(QStringLiteral("font"));
    m_fontSize = new QDoubleSpinBox(itemsBox);
    m_fontSize->setObjectName(QStringLiteral("fontSize"));
    m_fontSize->setRange(1, 200);
    m_fontSize->setDecimals(1);
    m_bold = new QCheckBox(QStringLiteral("粗体"), itemsBox);
    m_bold->setObjectName(QStringLiteral("bold"));
    m_align = new QComboBox(itemsBox);
    m_align->setObjectName(QStringLiteral("align"));
    m_align->addItem(QStringLiteral("左对齐"), int(Qt::AlignLeft | Qt::AlignVCenter));
    m_align->addItem(QStringLiteral("居中"), int(Qt::AlignHCenter | Qt::AlignVCenter));
    m_align->addItem(QStringLiteral("右对齐"), int(Qt::AlignRight | Qt::AlignVCenter));
    m_symbology = new QComboBox(itemsBox);
    m_symbology->setObjectName(QStringLiteral("symbology"));
    m_symbology->addItem(QStringLiteral("Code 128"), int(Symbology::Code128));
    m_symbology->addItem(QStringLiteral("Code 39"), int(Symbology::Code39));
    m_symbology->addItem(QStringLiteral("EAN-13"), int(Symbology::Ean13));
    m_showText = new QCheckBox(QStringLiteral("条码下方显示号码"), itemsBox);
    m_showText->setObjectName(QStringLiteral("showText"));
    m_frame = new QCheckBox(QStringLiteral("边框"), itemsBox);
    m_frame->setObjectName(QStringLiteral("frame"));
    itemForm->addRow(QStringLiteral("内容："), m_text);
    itemForm->addRow(QStringLiteral("插入字段："), m_field);
    auto *position = new QHBoxLayout;
    for (QDoubleSpinBox *s : {m_x, m_y, m_w, m_h})
        position->addWidget(s);
    itemForm->addRow(QStringLiteral("左、上、宽、高："), position);
    itemForm->addRow(QStringLiteral("字体："), m_font);
    auto *fontLine = new QHBoxLayout;
    fontLine->addWidget(m_fontSize);
    fontLine->addWidget(m_bold);
    fontLine->addWidget(m_align);
    itemForm->addRow(QStringLiteral("字号："), fontLine);
    itemForm->addRow(QStringLiteral("条码类型："), m_symbology);
    itemForm->addRow(m_showText);
    itemForm->addRow(m_frame);
    itemsLayout->addLayout(itemForm);
    // textEdited fires only for typing, not for setText, so loading an item does not write it
    // back.
    connect(m_text, &QLineEdit::textEdited, this, [this] { itemEdited(); });
    connect(m_field, &QComboBox::activated, this, [this](int index) {
        // Index 0 is the blank entry, so it inserts nothing. After an insert, the box goes back to
        // blank so the same field can be picked again. itemEdited is then called directly to store
        // the new text.
        if (index <= 0)
            return;
        m_text->insert(QLatin1Char('{') + m_field->itemText(index) + QLatin1Char('}'));
        m_field->setCurrentIndex(0);
        itemEdited();
    });
    for (QDoubleSpinBox *s : {m_x, m_y, m_w, m_h, m_fontSize})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { itemEdited(); });
    connect(m_font, &QFontComboBox::currentFontChanged, this, [this] { itemEdited(); });
    for (QComboBox *c : {m_align, m_symbology})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { itemEdited(); });
    for (QCheckBox *c : {m_bold, m_showText, m_frame})
        connect(c, &QCheckBox::toggled, this, [this] { itemEdited(); });

    m_view = new LabelSheetView(this);
    m_view->setObjectName(QStringLiteral("sheet"));

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(button(QStringLiteral("恢复默认"), QStringLiteral("restore"), [this] { restoreShipped(); }));
    bottom->addWidget(button(QStringLiteral("保存"), QStringLiteral("save"), [this] { save(); }));
    bottom->addWidget(button(QStringLiteral("关闭"), QStringLiteral("close"), [this] { reject(); }));

    auto *left = new QVBoxLayout;
    left->addWidget(sheet);
    left->addWidget(itemsBox, 1);
    auto *top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(m_view, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
}

bool TfrmLabelDesign::openTemplate(const QString &name, std::shared_ptr<LabelRecords> records)
{
    QStringList warnings;
    LabelTemplate t;
    try {
        t = loadTemplate(m_ctx.dm().library(), name, &warnings);
        // The rows are the first labelsPerPage records from row 0. With no records there are no
        // rows, and the preview shows only outlines.
        m_rows = records ? records->rows(0, t.labelsPerPage()) : QList<LabelRow>();
    } catch (const Error &e) {
        // On a failure the designer keeps whatever it showed before, and false tells the caller
        // the template did not open.
        warn(e.message(), this);
        return false;
    }
    if (!warnings.isEmpty())
        warn(warnings.join(QLatin1Char('\n')), this);
    // The fields the items may insert: the columns of the template's records.
    m_field->clear();
    // The blank first entry is where the field box rests, and the activated handler ignores it.
    m_field->addItem(QString());
    if (!m_rows.isEmpty()) {
        // The field names are the keys of the first row; with no rows, only the blank entry is
        // offered.
        for (auto it = m_rows.first().constBegin(); it != m_rows.first().constEnd(); ++it)
            m_field->addItem(it.key());
    }
    setLabelTemplate(t);
    return true;
}

void TfrmLabelDesign::setLabelTemplate(const LabelTemplate &t)
{
    m_template = t;
    setWindowTitle(QStringLiteral("条码设计 - %1").arg(t.title.isEmpty() ? t.name : t.title));
    // m_loading makes sheetEdited ignore the box changes set here; the preview is refreshed once
    // at the end instead.
    m_loading = true;
    m_pageWidth->setValue(t.pageSize.width());
    m_pageHeight->setValue(t.pageSize.height());
    m_marginLeft->setValue(t.marginLeft);
    m_marginTop->setValue(t.marginTop);
    m_columns->setValue(t.columns);
    m_rowsPerPage->setValue(t.rows);
    m_labelWidth->setValue(t.labelSize.width());
    m_labelHeight->setValue(t.labelSize.height());
    m_gapX->setValue(t.gapX);
    m_gapY->setValue(t.gapY);
    m_labelFrame->setChecked(t.labelFrame);
    m_loading = false;
    fillItemList();
    updatePreview();
}

void TfrmLabelDesign::fillItemList()
{
    // The selected row is remembered so the same item stays chosen after the list is rebuilt.
    const int current = m_items->currentRow();
    // Clearing and refilling the list emits currentRowChanged, which m_loading turns into no-ops.
    m_loading = true;
    m_items->clear();
    for (const LabelItem &i : m_template.items)
        m_items->addItem(itemText(i));
    m_loading = false;
    // No selection becomes row 0, and the row is clamped to the last item: removing the third of
    // three items leaves row 1 selected. With no items, qBound(-1, 0, -1) gives -1 and nothing is
    // selected.
    m_items->setCurrentRow(qBound(-1, current < 0 ? 0 : current, int(m_template.items.size()) - 1));
    // Called directly because setCurrentRow emits nothing when the row number is unchanged, yet
    // the boxes must show that row's item.
    itemChosen();
}

void TfrmLabelDesign::sheetEdited()
{
    if (m_loading)
        return;
    // The page is kept at least 10 mm and the label at least 1 mm in each direction, even when the
    // boxes show less, so the preview always has a page to scale.
    m_template.pageSize = QSizeF(qMax(10.0, m_pageWidth->value()), qMax(10.0, m_pageHeight->value()));
    m_template.marginLeft = m_marginLeft->value();
    m_template.marginTop = m_marginTop->value();
    m_template.columns = m_columns->value();
    m_template.rows = m_rowsPerPage->value();
    m_template.labelSize = QSizeF(qMax(1.0, m_labelWidth->value()), qMax(1.0, m_labelHeight->value()));
    m_template.gapX = m_gapX->value();
    m_template.gapY = m_gapY->value();
    m_template.labelFrame = m_labelFrame->isChecked();
    updatePreview();
}

void TfrmLabelDesign::itemChosen()
{
    if (m_loading)
        return;
    const int row = m_items->currentRow();
    const bool valid = row >= 0 && row < m_template.items.size();
    // Every item box is enabled only when a real item is selected, and with none they all stay
    // disabled.
    for (QWidget *w : std::initializer_list<QWidget *> {m_text, m_field, m_x, m_y, m_w, m_h, m_font, m_fontSize, m_bold,
             m_align, m_symbology, m_showText, m_frame})
        w->setEnabled(valid);
    if (!valid)
        return;
    const LabelItem &i = m_template.items.at(row);
    // m_loading stops each setValue from calling itemEdited while the other boxes still hold the
    // previous item's values.
    m_loading = true;
    // A photo item uses the text box for its field name; other kinds use it for their text.
    m_text->setText(i.kind == LabelItem::Kind::Photo ? i.field : i.text);
    m_x->setValue(i.rect.x());
    m_y->setValue(i.rect.y());
    m_w->setValue(i.rect.width());
    m_h->setValue(i.rect.height());
    // An item with no font family leaves the font box on its current font.
    if (!i.font.family.isEmpty())
        m_font->setCurrentFont(QFont(i.font.family));
    m_fontSize->setValue(i.font.size);
    m_bold->setChecked(i.font.bold);
    // AlignHCenter is tested first, then AlignRight; anything else is shown as left. The indexes
    // 0, 1 and 2 follow the order m_align's entries were added in.
    m_align->setCurrentIndex(i.align & Qt::AlignHCenter ? 1 : (i.align & Qt::AlignRight ? 2 : 0));
    // findData returns -1 for a kind not in the box, and that leaves no entry selected.
    m_symbology->setCurrentIndex(m_symbology->findData(int(i.symbology)));
    m_showText->setChecked(i.showText);
    m_frame->setChecked(i.frame);
    m_loading = false;
    // Photos take no field, font, size or bold. Alignment applies only to text items, and the bar
    // code kind and number line only to bar codes. The frame applies to every kind.
    const bool text = i.kind != LabelItem::Kind::Photo;
    m_field->setEnabled(text);
    m_font->setEnabled(text);
    m_fontSize->setEnabled(text);
    m_bold->setEnabled(text);
    m_align->setEnabled(i.kind == LabelItem::Kind::Text);
    m_symbology->setEnabled(i.kind == LabelItem::Kind::Barcode);
    m_showText->setEnabled(i.kind == LabelItem::Kind::Barcode);
}

void TfrmLabelDesign::itemEdited()
{
    if (m_loading)
        return;
    const int row = m_items->currentRow();
    if (row < 0 || row >= m_template.items.size())
        return;
    LabelItem &i = m_template.items[row];
    // A photo's field is trimmed, while text is stored exactly as typed.
    if (i.kind == LabelItem::Kind::Photo)
        i.field = m_text->text().trimmed();
    else
        i.text = m_text->text();
    // Every box is written back whatever the kind, so a photo also keeps the font values that were
    // shown.
    i.rect = QRectF(m_x->value(), m_y->value(), m_w->value(), m_h->value());
    i.font.family = m_font->currentFont().family();
    i.font.size = m_fontSize->value();
    i.font.bold = m_bold->isChecked();
    // The stored alignment is the entry's data, a horizontal flag combined with AlignVCenter.
    i.align = Qt::Alignment(m_align->currentData().toInt());
    i.symbology = Symbology(m_symbology->currentData().toInt());
    i.showText = m_showText->isChecked();
    i.frame = m_frame->isChecked();
    // The list entry is retitled so it matches the edited text or field.
    m_items->item(row)->setText(itemText(i));
    updatePreview();
}

void TfrmLabelDesign::addItem(LabelItem::Kind kind)
{
    LabelItem i;
    i.kind = kind;
    // The item is placed 2 mm in and spans the label less 4 mm, but at least 5 mm: a 40 mm label
    // gives 36 mm. It is 5 mm high for text and 15 mm otherwise.
    i.rect = QRectF(2, 2, qMax(5.0, m_template.labelSize.width() - 4), kind == LabelItem::Kind::Text ? 5 : 15);
    i.font.family = QStringLiteral("DejaVu Sans");
    i.font.size = 8;
    if (kind == LabelItem::Kind::Text)
        i.text = QStringLiteral("文字");
    if (kind == LabelItem::Kind::Barcode)
        i.text = QStringLiteral("{%1}").arg(sourceNumberColumn(m_template.source));
    if (kind == LabelItem::Kind::Photo) {
        i.field = QStringLiteral("image");
        // A photo starts as a 20×26 mm box reading the image field.
        i.rect = QRectF(2, 2, 20, 26);
    }
    m_template.items.append(i);
    m_items->addItem(itemText(i));
    // Selecting the new row emits currentRowChanged, and itemChosen then loads the item into the
    // boxes.
    m_items->setCurrentRow(int(m_template.items.size()) - 1);
    updatePreview();
}

void TfrmLabelDesign::removeItem()
{
    const int row = m_items->currentRow();
    if (row < 0 || row >= m_template.items.size())
        return;
    m_template.items.removeAt(row);
    // fillItemList keeps the selection at the same row, clamped to the shorter list.
    fillItemList();
    updatePreview();
}

void TfrmLabelDesign::restoreShipped()
{
    if (!ask(QStringLiteral("提示"), QStringLiteral("是否恢复为系统自带的模板？"), this, false))
        return;
    // The shipped template replaces everything, items included, in the designer only; nothing is
    // stored until 保存.
    setLabelTemplate(shippedTemplate(m_template.name));
}

bool TfrmLabelDesign::save()
{
    try {
        // A sheet that cannot be printed is not kept.
        m_template.checkFitsPage();
        saveTemplate(m_ctx.dm().library(), m_template);
    } catch (const Error &e) {
        warn(e.message(), this);
        return false;
    }
    info(QStringLiteral("模板已保存！"), this);
    return true;
}

void TfrmLabelDesign::updatePreview()
{
    // The preview always uses the rows read when the template was opened.
    m_view->setSheet(m_template, m_rows);
}

} // namespace tushu::ui
