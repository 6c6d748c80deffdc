/*
 * Connects label templates to the screens' preview, print and design paths. loadLabelTemplate
 * loads a library template and shows the loader's warnings. labelRenderer turns a template and its
 * records into a RenderFn that a preview or print path calls with a printer. previewLabels and
 * designLabels run the preview dialog or the designer modally. addLabelButtons puts buttons or
 * menus on a tool bar that call those two, building fresh records from the list's current
 * conditions on each click.
 */
#include "label_preview.h"

#include "app_context.h"
#include "error.h"
#include "label_designer.h"
#include "messages.h"
#include "print_preview.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>

namespace tushu::ui {

using namespace tushu::printing;

LabelTemplate loadLabelTemplate(AppContext &ctx, const QString &name, QWidget *parent)
{
    QStringList warnings;
    // The loader gathers its warnings in a list; they are shown together as one message, one per
    // line. Errors it throws pass on to the caller.
    LabelTemplate t = loadTemplate(ctx.dm().library(), name, &warnings);
    if (!warnings.isEmpty())
        warn(warnings.join(QLatin1Char('\n')), parent);
    return t;
}

QString labelRunNote(const RenderSummary &summary)
{
    QStringList lines;
    // Each part is added only when its list is non-empty, so a run with nothing to report gives an
    // empty string, which callers use to hide their note.
    if (!summary.withoutPhoto.isEmpty())
        lines << QStringLiteral("以下读者没有可用的照片，借阅证上的照片框是空的：%1")
                     .arg(summary.withoutPhoto.join(QStringLiteral("，")));
    if (!summary.badCodes.isEmpty())
        lines
            << QStringLiteral("以下条码无法按模板的条码类型生成：%1").arg(summary.badCodes.join(QStringLiteral("；")));
    return lines.join(QLatin1Char('\n'));
}

RenderFn labelRenderer(const LabelTemplate &t, std::shared_ptr<LabelRecords> records,
    std::function<void(const RenderSummary &)> done, std::function<bool()> stop)
{
    // The template and the records pointer are captured by value, so the returned function stays
    // usable after the caller's locals are gone; the records themselves are shared, not copied.
    return [t, records, done, stop](QPrinter *printer) {
        // Said before the printer starts a job that would come out blank.
        t.checkFitsPage();
        // The page layout has to be on the printer before painter.begin starts the job.
        printer->setPageLayout(templatePageLayout(t));
        printer->setDocName(t.title);
        QPainter painter;
        if (!painter.begin(printer))
            throw Error(QStringLiteral("打印机无法开始打印！"));
        RenderSummary summary;
        try {
            summary = renderLabels(t, *records, painter, *printer, stop);
        } catch (...) {
            painter.end();
            throw;
        }
        painter.end();
        if (done)
            done(summary);
    };
}

void previewLabels(AppContext &ctx, const QString &templateName, std::shared_ptr<LabelRecords> records, QWidget *parent)
{
    LabelTemplate t;
    try {
        t = loadLabelTemplate(ctx, templateName, parent);
        t.checkFitsPage();
    } catch (const Error &e) {
        warn(e.message(), parent);
        return;
    }
    // Declared first because both lambdas capture this local by reference. They must only run
    // during exec, after the pointer is set and before the dialog is deleted.
    TfrmYulan *dialog = nullptr;
    dialog = new TfrmYulan(labelRenderer(
                               t, records, [&dialog](const RenderSummary &s) { dialog->setNote(labelRunNote(s)); },
                               [&dialog] { return dialog->stopRequested(); }),
        parent);
    // Kept alive through exec and deleted explicitly afterwards, so the captured pointer never
    // dangles while the dialog runs.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setLibraryHomes({ctx.dm().library().home()});
    dialog->printer()->setPageLayout(templatePageLayout(t));
    dialog->setFindFunction([t, records](const QString &text) { return pagesWithText(t, *records, text); });
    dialog->exec();
    delete dialog;
}

void designLabels(AppContext &ctx, const QString &templateName, std::shared_ptr<LabelRecords> records, QWidget *parent)
{
    TfrmLabelDesign designer(ctx, parent);
    // openTemplate tells the user about its own failure, so returning is enough here.
    if (!designer.openTemplate(templateName, std::move(records)))
        return;
    designer.exec();
}

void addLabelButtons(QToolBar *tools, AppContext &ctx, LabelSource source, const QList<LabelEntry> &entries,
    std::function<QList<query::SqlFragment>()> shown, QWidget *screen)
{
    // Called at click time, so the labels follow the conditions the list shows at that moment.
    // Without `shown`, no conditions are used.
    const auto records = [&ctx, source, shown] {
        return std::make_shared<TableLabelRecords>(ctx.db(), source, shown ? shown() : QList<query::SqlFragment>());
    };
    const auto print = [&ctx, records, screen](const QString &name) {
        // The right is checked on each click, not when the buttons are made.
        if (!ctx.op().has(Right::ReportPrinting)) {
            warn(QStringLiteral("您没有此项操作的权限！"), screen);
            return;
        }
        try {
            previewLabels(ctx, name, records(), screen);
        } catch (const Error &e) {
            warn(e.message(), screen);
        }
    };
    const auto design = [&ctx, records, screen](const QString &name) {
        try {
            designLabels(ctx, name, records(), screen);
        } catch (const Error &e) {
            warn(e.message(), screen);
        }
    };
    // One entry gives a plain action named objectName. Otherwise a menu holds one action per
    // entry, each named after its template, behind an instant-popup tool button; an empty list
    // gives a button with an empty menu.
    const auto addButton = [&](const QString &caption, const QString &objectName, bool printing) {
        if (entries.size() == 1) {
            QAction *a = tools->addAction(caption);
            a->setObjectName(objectName);
            const QString name = entries.first().templateName;
            QObject::connect(a, &QAction::triggered, screen, [=] { printing ? print(name) : design(name); });
            return;
        }
        auto *menu = new QMenu(screen);
        menu->setObjectName(objectName + QStringLiteral("Menu"));
        for (const LabelEntry &e : entries) {
            QAction *a = menu->addAction(printing ? e.print : e.design);
            a->setObjectName(e.templateName);
            const QString name = e.templateName;
            QObject::connect(a, &QAction::triggered, screen, [=] { printing ? print(name) : design(name); });
        }
        auto *button = new QToolButton(tools);
        button->setText(caption);
        button->setObjectName(objectName);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        tools->addWidget(button);
    };
    addButton(QStringLiteral("打印条码"), QStringLiteral("printLabels"), true);
    addButton(QStringLiteral("条码设计"), QStringLiteral("designLabels"), false);
}

} // namespace tushu::ui
