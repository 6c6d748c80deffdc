/*
 * Builds the 图书类型 maintenance screen: a ClassTreeScreen over that table and the tree file, with
 * one button per action wired to the base screen's add, change and delete prompts. It also imports
 * a whole class table from a spreadsheet: the sheet is read, the user confirms, importClassTable
 * writes it, and then the tree is read again.
 */
#include "book_class_list.h"

#include "app_context.h"
#include "book_classes.h"
#include "messages.h"
#include "screen_style.h"
#include "sheet_reader.h"

#include <QFileDialog>
#include <QVBoxLayout>

namespace tushu::ui {

TfrmbookType::TfrmbookType(AppContext &ctx, QWidget *parent)
    : ClassTreeScreen(
        ctx, {Right::SystemSettings}, {QStringLiteral("图书类型"), tushu::catalogue::classTreeFileName()}, parent)
{
    setWindowTitle(QStringLiteral("图书类型设置"));
    // askAndAdd(true) adds a class under the current one (下级); false adds it beside the current
    // one (同级).
    addButton(QStringLiteral("增加下级类别(&N)"), QStringLiteral("addChild"), [this] { askAndAdd(true); });
    addButton(QStringLiteral("增加同级类别(&A)"), QStringLiteral("addSibling"), [this] { askAndAdd(false); });
    addButton(QStringLiteral("修改当前类别(&E)"), QStringLiteral("change"), [this] { askAndChange(); });
    addButton(QStringLiteral("删除当前类别(&D)"), QStringLiteral("delete"), [this] { askAndDelete(); });
    addButton(QStringLiteral("导入分类表(&I)"), QStringLiteral("importClasses"), [this] { chooseImportFile(); });
    // The stretch sets 退出当前操作 apart from the working buttons.
    buttons()->addStretch();
    addButton(QStringLiteral("退出当前操作(&Q)"), QStringLiteral("exit"), [this] { close(); });
}

void TfrmbookType::chooseImportFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("打开分类表"), QString(),
        QStringLiteral("Excel (*.xlsx *.xls *.XLSX *.XLS);;CSV (*.csv *.CSV)"));
    // An empty path means the file dialog was cancelled.
    if (!path.isEmpty())
        importFile(path);
}

bool TfrmbookType::importFile(const QString &path)
{
    Sheet sheet;
    // A sheet that cannot be read stops here, before any question is asked or anything is written.
    if (!ui::attempt(this, [&] { sheet = readSheetFile(path); }))
        return false;
    if (!ui::ask(QStringLiteral("提示"),
            QStringLiteral(
                "是否确定导入分类表？表中的分类将写入图书类型和中图分类代码表，已有分类号的名称以表中为准。"),
            this, false, ui::MessageKind::WarningQuestion))
        return false;
    catalogue::ClassImport done;
    if (!ui::attempt(this, [&] { done = catalogue::importClassTable(m_ctx.db(), m_ctx.op(), sheet.textRows()); }))
        return false;
    // The tree is read again so that added and renamed classes show at once.
    readTree();
    ui::info(QStringLiteral("分类表导入成功！共%1个分类，新增%2个，修改名称%3个。")
                 .arg(done.rows)
                 .arg(done.added)
                 .arg(done.renamed),
        this);
    return true;
}

} // namespace tushu::ui
