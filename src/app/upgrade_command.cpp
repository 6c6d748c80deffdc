#include "command_kit.h"

#include "app_context.h"
#include "data_module.h"
#include "messages.h"
#include "schema.h"
#include "screen_style.h"

#include <QDir>

using namespace tushu::ui;

namespace tushu::app {

namespace {

// 升级程序: brings the database up to the program's schema, makes bookpic/x, and gives the
// web side's tables their first rows while they are empty. A database of a newer program
// is refused and left as it is.
void upgrade(Tfrmmain &w)
{
    if (!ui::ask(QStringLiteral("提示"),
            QStringLiteral("将把数据库升级到本程序的版本，升级前请先备份数据库。是否继续？"), &w, false))
        return;
    Tdm &dm = w.ctx().dm();
    if (!ui::attempt(&w, [&] { upgradeSchema(w.ctx().db(), webAdministrator(dm.config().ini())); }))
        return;
    const QString folder = dm.library().path(QStringLiteral("bookpic/x"));
    if (!QDir().mkpath(folder)) {
        ui::warn(QStringLiteral("无法创建文件夹：") + QDir::toNativeSeparators(folder), &w);
        return;
    }
    ui::info(QStringLiteral("升级成功！"), &w);
}

} // namespace

void addUpgradeCommands(std::vector<Command> &commands)
{
    commands.push_back({"upgrade", MenuGroup::Help, "升级程序", kAnyone, upgrade});
}

} // namespace tushu::app
