// (no caption of its own): label templates shown, previewed and printed by the screens.
#pragma once

#include "label_rendering.h"
#include "preview_base.h"

#include <QString>
#include <memory>

class QToolBar;
class QWidget;

namespace tushu::ui {

class AppContext;

// The library's template of a name; the warnings of a missing or unreadable file are told
// (the shipped template is used then). Throws Error for a name the program does not know.
tushu::printing::LabelTemplate loadLabelTemplate(AppContext &ctx, const QString &name, QWidget *parent);

// What a run of labels has to tell beside its pages: readers without a usable photo,
// codes that cannot be drawn. Empty when all went well.
QString labelRunNote(const tushu::printing::RenderSummary &summary);

// Draws the labels on a printer whose page layout it sets to the template's. `done` gets
// what the run printed; `stop` is asked between sheets.
tushu::printing::RenderFn labelRenderer(const tushu::printing::LabelTemplate &t,
    std::shared_ptr<tushu::printing::LabelRecords> records,
    std::function<void(const tushu::printing::RenderSummary &)> done, std::function<bool()> stop = {});

// 打印预览 over the labels of a template: made, shown modally and destroyed afterwards.
void previewLabels(AppContext &ctx, const QString &templateName, std::shared_ptr<tushu::printing::LabelRecords> records,
    QWidget *parent);

// 条码设计 on a template: the designer, shown modally, with its preview over the records.
void designLabels(AppContext &ctx, const QString &templateName, std::shared_ptr<tushu::printing::LabelRecords> records,
    QWidget *parent);

// An entry of a list screen's "打印条码" and "条码设计" buttons.
struct LabelEntry {
    QString print; // "打印书籍条形码"
    QString design; // "设计书籍条形码"
    QString templateName;
};

// Puts "打印条码" and "条码设计" on a list screen's tool bar: with one entry each button runs
// it, with several each opens a menu of them. The labels are those of the records the list
// shows (`shown` gives its conditions when a button is used). 打印条码 needs 报表打印.
void addLabelButtons(QToolBar *tools, AppContext &ctx, tushu::printing::LabelSource source,
    const QList<LabelEntry> &entries, std::function<QList<tushu::query::SqlFragment>()> shown, QWidget *screen);

} // namespace tushu::ui
