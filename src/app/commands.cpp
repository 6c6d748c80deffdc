/*
 * Builds the program's single command table and answers the lookups the main window makes on it.
 * makeCommands lays out the built-in entries menu by menu and appends one entry per skin. It then
 * lets each subsystem's add function supply commands, which replace same-id entries in place or
 * are appended. commands() builds that table once and keeps it; findCommand, the tool buttons and
 * the key buttons all refer to commands by id string. menuGroups, menuCaption and menuRight give
 * each menu group its order, caption and the right it asks for.
 */
#include "commands.h"
#include "command_kit.h"

#include "app_context.h"
#include "main_window.h"
#include "messages.h"
#include "skin.h"

#include "backup.h"
#include "schema.h"

#include "change_password_dialog.h"
#include "library_name_dialog.h"
#include "operator_list.h"
#include "number_width_dialog.h"
#include "data_dictionary_dialog.h"
#include "system_settings_dialog.h"
#include "reservation_days_dialog.h"

#include "record_query_screen.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

using namespace tushu::ui;

namespace tushu::app {

namespace {

void quit(Tfrmmain &w)
{
    w.close();
}

void backup(Tfrmmain &w)
{
    Database &db = w.ctx().db();
    // The backup goes into the library's backup folder under the name defaultBackupName derives
    // from the database; the success note shows only if backupDatabase returns without throwing.
    backupDatabase(db, w.ctx().dm().library().path(QStringLiteral("backup/") + defaultBackupName(db)));
    ui::info(QStringLiteral("数据库备份成功！"), &w);
}

void restore(Tfrmmain &w)
{
    // Restoring is left to a separate tool; this entry only says so.
    ui::info(QStringLiteral("请使用《数据库还原工具！》"), &w);
}

void chooseBackground(Tfrmmain &w)
{
    // The picker starts in the library's photo folder; cancelling returns an empty name and leaves
    // the background as it was.
    const QString file = QFileDialog::getOpenFileName(&w, QStringLiteral("选择背景图片"),
        w.ctx().dm().library().path(QStringLiteral("photo")), QStringLiteral("图片 (*.jpg *.jpeg *.png *.bmp *.gif)"));
    if (!file.isEmpty())
        w.changeBackgroundPicture(file);
}

// A desktop program named in section [tools] of the configuration, started on its own.
void startTool(Tfrmmain &w, const QString &key, const QString &fallback)
{
    // The [tools] entry is used when present, otherwise the fallback, such as mousepad for the
    // notepad key.
    const QString program = w.ctx().dm().config().ini().value(QStringLiteral("tools"), key, fallback);
    // An empty program name is reported without trying to start anything, and a failed start gets
    // the same warning.
    if (program.isEmpty() || !QProcess::startDetached(program, {}))
        ui::warn(QStringLiteral("无法启动程序：") + program, &w);
}

void notepad(Tfrmmain &w)
{
    startTool(w, QStringLiteral("notepad"), QStringLiteral("mousepad"));
}

void calculator(Tfrmmain &w)
{
    startTool(w, QStringLiteral("calculator"), QStringLiteral("galculator"));
}

// One handler per skin file; the file name is captured by value, so each menu entry keeps its own.
CommandHandler skin(const QString &file)
{
    return [file](Tfrmmain &w) {
        // The choice is saved to the configuration first, then applied to the running program.
        w.ctx().dm().config().setSkin(file);
        applySkin(w.ctx().dm().library(), file);
    };
}

void manual(Tfrmmain &w)
{
    const QString path = w.ctx().dm().library().path(QStringLiteral("help.doc"));
    // Only an existing regular file is handed to the desktop's default viewer; anything else gets
    // a warning.
    if (!QFileInfo(path).isFile()) {
        ui::warn(QStringLiteral("找不到帮助文件：help.doc"), &w);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void about(Tfrmmain &w)
{
    // TUSHU_VERSION must expand to a string literal for QStringLiteral to accept it.
    ui::info(QStringLiteral("图书馆管理系统\n版本 %1").arg(QStringLiteral(TUSHU_VERSION)), &w);
}

std::vector<Command> makeCommands()
{
    using G = MenuGroup;
    // A named value for the last field, marking the entries that carry a menu separator.
    const bool separator = true;
    // Entries with a null handler hold an id, group and right that a subsystem may fill below.
    // Replacement keeps each entry's position, so the order written here is the order within each
    // menu.
    std::vector<Command> c = {
        // 【系统设置】
        {"sysSet", G::SystemSettings, "系统参数设置", Right::SystemSettings, openScreen<TfrmsysSet>},
        {"numLength", G::SystemSettings, "编号宽度设置", Right::SystemSettings, openScreen<TfrmSetNumLength>},
        {"dictionary", G::SystemSettings, "数据字典设置", Right::SystemSettings, openScreen<TfrmSetZd>},
        {"readerTypes", G::SystemSettings, "读者类型设置", Right::SystemSettings, nullptr},
        {"bookTypes", G::SystemSettings, "图书类型设置", Right::SystemSettings, nullptr},
        {"itemTypes", G::SystemSettings, "音像制品、电子资料、物品分类", Right::SystemSettings, nullptr},
        {"publishers", G::SystemSettings, "出版社内容设置", Right::SystemSettings, nullptr},
        {"secrecy", G::SystemSettings, "密级设置", Right::SystemSettings, openScreen<TfrmSetZd>},
        {"libraryName", G::SystemSettings, "图书馆名称设置", Right::SystemSettings, openScreen<TfrmName>},
        {"reservationDays", G::SystemSettings, "预约天数设置", Right::SystemSettings, openScreen<TfrmyyDay>},
        {"operators", G::SystemSettings, "图书管理员设置", Right::SystemSettings, openScreen<TfrmSetMan>},
        {"lookupSettings", G::SystemSettings, "联机查询设置", Right::SystemSettings, nullptr},
        {"exit", G::SystemSettings, "退出本系统", kAnyone, quit, separator},

        // 【系统查询】
        {"bookFind", G::SystemQuery, "书籍资料查询", Right::SystemQuery, openQueryScreen<Tfrmbookfind>},
        {"bookLendFind", G::SystemQuery, "书籍借阅查询", Right::SystemQuery, openQueryScreen<TfrmbooklendFind>},
        {"bookReturnFind", G::SystemQuery, "书籍归还查询", Right::SystemQuery, openQueryScreen<Tfrmbookreturnfind>},
        {"bookOverdue", G::SystemQuery, "书籍未还超期查询", Right::SystemQuery, nullptr},
        {"periodicalFind", G::SystemQuery, "期刊资料查询", Right::SystemQuery, openQueryScreen<Tfrmqikanfind>,
            separator},
        {"periodicalLendFind", G::SystemQuery, "期刊借阅查询", Right::SystemQuery, openQueryScreen<Tfrmqikanlendfind>},
        {"periodicalReturnFind", G::SystemQuery, "期刊归还查询", Right::SystemQuery,
            openQueryScreen<Tfrmqikanreturnfind>},
        {"periodicalOverdue", G::SystemQuery, "期刊未还超期查询", Right::SystemQuery, nullptr},
        {"itemFind", G::SystemQuery, "音像制品、电子资料、物品查询", Right::SystemQuery, nullptr, separator},
        {"itemLendFind", G::SystemQuery, "音像制品、电子资料、物品借出查询", Right::SystemQuery,
            openQueryScreen<TfrmYinxiangLendFind>},
        {"itemReturnFind", G::SystemQuery, "音像制品、电子资料、物品归还查询", Right::SystemQuery,
            openQueryScreen<TfrmYinXiangReturnFind>},
        {"readerFind", G::SystemQuery, "读者资料查询", Right::SystemQuery, openQueryScreen<Tfrmreaderfind>, separator},
        {"depositQuery", G::SystemQuery, "读者充押扣金查询", Right::SystemAdministration, nullptr},
        {"cardExpiry", G::SystemQuery, "读者借阅证到期查询", Right::SystemQuery,
            openPresetQueryScreen<Tfrmreaderfind, TfrmRecordFind, &TfrmRecordFind::showExpiredCardsList>},

        // 【今日信息】: the menu stays open to everyone, each entry asks for 系统查询.
        {"todayBooks", G::Today, "今日入库书籍", Right::SystemQuery,
            openPresetQueryScreen<Tfrmbookfind, TfrmRecordFind, &TfrmRecordFind::showToday>},
        {"todayPeriodicals", G::Today, "今日入库期刊", Right::SystemQuery,
            openPresetQueryScreen<Tfrmqikanfind, TfrmRecordFind, &TfrmRecordFind::showToday>},
        {"todayReaders", G::Today, "今日登记读者", Right::SystemQuery,
            openPresetQueryScreen<Tfrmreaderfind, TfrmRecordFind, &TfrmRecordFind::showToday>},
        {"todayBookLends", G::Today, "今日借出图书", Right::SystemQuery,
            openPresetQueryScreen<TfrmbooklendFind, TfrmRecordFind, &TfrmRecordFind::showToday>, separator},
        {"todayBookReturns", G::Today, "今日归还图书", Right::SystemQuery,
            openPresetQueryScreen<Tfrmbookreturnfind, TfrmRecordFind, &TfrmRecordFind::showToday>},
        {"todayPeriodicalLends", G::Today, "今日借出期刊", Right::SystemQuery,
            openPresetQueryScreen<Tfrmqikanlendfind, TfrmRecordFind, &TfrmRecordFind::showToday>},
        {"todayPeriodicalReturns", G::Today, "今日归还期刊", Right::SystemQuery,
            openPresetQueryScreen<Tfrmqikanreturnfind, TfrmRecordFind, &TfrmRecordFind::showToday>},

        // 【系统维护】
        {"backup", G::Maintenance, "备份数据库", kAnyone, backup},
        {"restore", G::Maintenance, "还原数据库", kAnyone, restore},
        {"clearOldData", G::Maintenance, "旧数据清理", Right::SystemAdministration, nullptr},
        {"changePassword", G::Maintenance, "管理员密码修改", kAnyone, openScreen<TfrmChangePassword>, separator},
        {"background", G::Maintenance, "更改背景图片", kAnyone, chooseBackground},
        {"notepad", G::Maintenance, "记事本", kAnyone, notepad, separator},
        {"calculator", G::Maintenance, "计算器", kAnyone, calculator},
        {"camera", G::Maintenance, "视频照相", kAnyone, nullptr, separator},

        // 【帮助】
        {"manual", G::Help, "软件使用手册", kAnyone, manual},
        {"upgrade", G::Help, "升级程序", kAnyone, nullptr},
        {"about", G::Help, "关于", kAnyone, about, separator},

        // Reached from the tool buttons and function keys; their screens are still to come.
        {"bookManage", G::None, "书籍管理", Right::SystemAdministration, nullptr},
        {"periodicalManage", G::None, "期刊管理", Right::SystemAdministration, nullptr},
        {"readerManage", G::None, "读者管理", Right::SystemAdministration, nullptr},
        {"bookQuery", G::None, "书籍查询", Right::SystemQuery, openQueryScreen<Tfrmbookfind>},
        {"readerQuery", G::None, "读者查询", Right::SystemQuery, openQueryScreen<Tfrmreaderfind>},
        {"loanQuery", G::None, "借阅查询", Right::SystemQuery, openQueryScreen<TfrmbooklendFind>},
        {"overdueQuery", G::None, "超期查询", Right::SystemQuery, nullptr},
        {"todayData", G::None, "今日数据", Right::SystemQuery, nullptr},
        {"moneySummary", G::None, "资金汇总", Right::Statistics, nullptr},
        {"loanRanking", G::None, "借阅排行", Right::Statistics, nullptr},
        {"bookLend", G::None, "书籍借阅", Right::BasicOperations, nullptr},
        {"bookRenew", G::None, "书籍续借", Right::BasicOperations, nullptr},
        {"bookReturn", G::None, "书籍归还", Right::BasicOperations, nullptr},
        {"periodicalLend", G::None, "期刊借阅", Right::BasicOperations, nullptr},
        {"periodicalRenew", G::None, "期刊续借", Right::BasicOperations, nullptr},
        {"periodicalReturn", G::None, "期刊归还", Right::BasicOperations, nullptr},
        {"itemManage", G::None, "音像制品、电子资料、物品管理", Right::SystemAdministration, nullptr},
        {"itemLend", G::None, "音像物品借阅", Right::BasicOperations, nullptr},
        {"itemReturn", G::None, "音像物品归还", Right::BasicOperations, nullptr},
        {"bookNew", G::None, "新增书籍", Right::BasicOperations, nullptr},
        {"periodicalNew", G::None, "新增期刊", Right::BasicOperations, nullptr},
        {"readerNew", G::None, "新增读者", Right::BasicOperations, nullptr},
        {"deposit", G::None, "充扣押金", Right::BasicOperations, nullptr},
        {"readerLoss", G::None, "读者挂失", Right::BasicOperations, nullptr},
        {"readerCancel", G::None, "读者注销", Right::BasicOperations, nullptr},
        {"readerCardReturn", G::None, "读者退卡", Right::BasicOperations, nullptr},
        {"bookCancel", G::None, "书籍注销", Right::BasicOperations, nullptr},
        {"periodicalCancel", G::None, "期刊注销", Right::BasicOperations, nullptr},
        {"lossFine", G::None, "丢失罚款", Right::BasicOperations, nullptr},
    };
    // 【选择皮肤】: one entry for each skin the program ships, then "不用皮肤".
    for (const SkinChoice &s : skinChoices())
        c.push_back({QStringLiteral("skin:") + s.file, G::Skin, s.caption, kAnyone, skin(s.file), s.file == noSkin()});
    // The subsystems add their own commands; one with the id of an entry above takes its place.
    for (const auto &add : {addReaderCommands, addCatalogueCommands, addImportCommands, addCirculationCommands,
             addPeriodicalCommands, addItemCommands, addCameraCommands, addUpgradeCommands, addStatisticsCommands,
             addPrintCommands, addLookupCommands}) {
        // Each add function fills a fresh vector, whose commands are then merged one by one.
        std::vector<Command> more;
        add(more);
        for (Command &m : more) {
            // The search covers the whole table, including entries appended by earlier subsystems,
            // so a later subsystem overrides an earlier one with the same id.
            auto same = std::find_if(c.begin(), c.end(), [&](const Command &e) { return e.id == m.id; });
            // Found means replaced in place, with the new group, right and handler. For example,
            // circulation's bookOverdue keeps its slot after bookReturnFind in 【系统查询】 but gains
            // openOverdueList. Not found means appended after the skins.
            if (same != c.end())
                *same = std::move(m);
            else
                c.push_back(std::move(m));
        }
    }
    return c;
}

} // namespace

const QList<MenuGroup> &menuGroups()
{
    // The menu groups in display order; MenuGroup::None is not among them.
    static const QList<MenuGroup> groups = {
        MenuGroup::SystemSettings,
        MenuGroup::SystemAdministration,
        MenuGroup::BasicOperations,
        MenuGroup::SystemQuery,
        MenuGroup::Today,
        MenuGroup::Ranking,
        MenuGroup::BarcodePrint,
        MenuGroup::Maintenance,
        MenuGroup::Skin,
        MenuGroup::Help,
    };
    return groups;
}

QString menuCaption(MenuGroup group)
{
    // Every listed group has a bracketed caption; None breaks out to the empty string below.
    switch (group) {
    case MenuGroup::SystemSettings:
        return QStringLiteral("【系统设置】");
    case MenuGroup::SystemAdministration:
        return QStringLiteral("【系统管理】");
    case MenuGroup::BasicOperations:
        return QStringLiteral("【基本操作】");
    case MenuGroup::SystemQuery:
        return QStringLiteral("【系统查询】");
    case MenuGroup::Today:
        return QStringLiteral("【今日信息】");
    case MenuGroup::Ranking:
        return QStringLiteral("【排行统计】");
    case MenuGroup::BarcodePrint:
        return QStringLiteral("【条码打印】");
    case MenuGroup::Maintenance:
        return QStringLiteral("【系统维护】");
    case MenuGroup::Skin:
        return QStringLiteral("【选择皮肤】");
    case MenuGroup::Help:
        return QStringLiteral("【帮助】");
    case MenuGroup::None:
        break;
    }
    return {};
}

std::optional<Right> menuRight(MenuGroup group)
{
    // Ranking asks for Statistics and BarcodePrint for ReportPrinting. Today, Maintenance, Skin,
    // Help and None fall to the default and ask for nothing at menu level. Their entries carry
    // their own rights, such as SystemQuery on each today entry.
    switch (group) {
    case MenuGroup::SystemSettings:
        return Right::SystemSettings;
    case MenuGroup::SystemAdministration:
        return Right::SystemAdministration;
    case MenuGroup::BasicOperations:
        return Right::BasicOperations;
    case MenuGroup::SystemQuery:
        return Right::SystemQuery;
    case MenuGroup::Ranking:
        return Right::Statistics;
    case MenuGroup::BarcodePrint:
        return Right::ReportPrinting;
    default:
        return std::nullopt;
    }
}

const std::vector<Command> &commands()
{
    // Built on the first call only; C++ makes that first initialization thread-safe. The table is
    // const and never changes afterwards, so pointers into it stay valid for the program's life.
    static const std::vector<Command> table = makeCommands();
    return table;
}

const Command *findCommand(const QString &id)
{
    // A linear scan; the first entry with the id wins, and an unknown id gives nullptr.
    for (const Command &c : commands()) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

const std::vector<ToolButtonDef> &toolButtons()
{
    // Colours are given as 0xRRGGBB integers; they are built on each call but read only while the
    // static table below is first initialized.
    const QColor manage(0x2f6db5), query(0x2e8b57), money(0xb8860b), reader(0xc0392b), stats(0x8e44ad),
        device(0x546e7a), leave(0x7f1d1d);
    // Each button has a caption, the command id it triggers, a one-character glyph and a colour.
    // Ids such as todayData point at null-handler placeholders unless a subsystem fills them.
    static const std::vector<ToolButtonDef> buttons = {
        {"书籍管理", "bookManage", u'书', manage},
        {"期刊管理", "periodicalManage", u'刊', manage},
        {"读者管理", "readerManage", u'读', manage},
        {"书籍查询", "bookQuery", u'查', query},
        {"读者查询", "readerQuery", u'人', query},
        {"借阅查询", "loanQuery", u'借', query},
        {"超期查询", "overdueQuery", u'期', query},
        {"充扣押金", "deposit", u'¥', money},
        {"读者挂失", "readerLoss", u'挂', reader},
        {"读者注销", "readerCancel", u'销', reader},
        {"今日数据", "todayData", u'今', stats},
        {"资金汇总", "moneySummary", u'汇', stats},
        {"借阅排行", "loanRanking", u'排', stats},
        {"视频照相", "camera", u'照', device},
        {"退出软件", "exit", u'退', leave},
    };
    return buttons;
}

const std::vector<KeyButtonDef> &keyButtons()
{
    // The caption and command id of each key button, in table order.
    static const std::vector<KeyButtonDef> buttons = {
        {"书籍借阅", "bookLend"},
        {"书籍续借", "bookRenew"},
        {"书籍归还", "bookReturn"},
        {"期刊借阅", "periodicalLend"},
        {"期刊续借", "periodicalRenew"},
        {"期刊归还", "periodicalReturn"},
        {"新增书籍", "bookNew"},
        {"新增期刊", "periodicalNew"},
        {"新增读者", "readerNew"},
        {"书籍注销", "bookCancel"},
        {"期刊注销", "periodicalCancel"},
        {"丢失罚款", "lossFine"},
    };
    return buttons;
}

} // namespace tushu::app
