/*
 * Tests the library desk's main window under Qt Test. It checks the menu, tool bar and F-key
 * layout, and how an operator's rights enable menus, entries, keys and commands. It also covers
 * what the unguarded commands show or open, the exit and switch-user flows, skins, the background
 * picture, where session screens are placed, focus after a screen closes, and the Chinese
 * translations and font. Most tests follow the same order: start an AppContext, build a Tfrmmain
 * on it, set an operator on the context, then call applyOperator before reading any action state.
 * Messages are read back through a MessageRecorder, whose answer field sets the reply to
 * questions. The everyScreen table drives a separate check that each screen refuses to open
 * without one of its rights and opens with any one of them alone.
 */
#include "screen_test.h"
#include "app_library.h"

#include "login_window.h"
#include "main_window.h"
#include "qt_translations.h"
#include "skin.h"

#include "book_class_list.h"
#include "book_class_picker.h"
#include "book_entry_dialog.h"
#include "book_list.h"
#include "book_picker.h"
#include "book_search_picker.h"
#include "book_statistics_window.h"
#include "camera_window.h"
#include "card_return_dialog.h"
#include "change_password_dialog.h"
#include "combined_conditions_dialog.h"
#include "data_dictionary_dialog.h"
#include "deposit_dialog.h"
#include "deposit_journal.h"
#include "item_class_list.h"
#include "item_entry_dialog.h"
#include "item_lend_desk.h"
#include "item_list.h"
#include "item_return_desk.h"
#include "lend_desk.h"
#include "library_name_dialog.h"
#include "loans_view.h"
#include "loss_fine_dialog.h"
#include "loss_fine_list.h"
#include "write_off_dialog.h"
#include "write_off_list.h"
#include "distribution_desk.h"
#include "distribution_list.h"
#include "cleanup_dialog.h"
#include "marc_import_dialog.h"
#include "number_width_dialog.h"
#include "operator_list.h"
#include "overdue_list.h"
#include "contents_entry_dialog.h"
#include "contents_list.h"
#include "periodical_entry_dialog.h"
#include "periodical_list.h"
#include "periodical_picker.h"
#include "periodical_desks.h"
#include "periodical_marc_import_dialog.h"
#include "precatalogue_list.h"
#include "sheet_import_dialog.h"
#include "publisher_dialog.h"
#include "publisher_list.h"
#include "reader_cancel_dialog.h"
#include "reader_entry_dialog.h"
#include "reader_list.h"
#include "reader_loss_dialog.h"
#include "reader_picker.h"
#include "reader_type_dialog.h"
#include "reader_type_list.h"
#include "record_query_screen.h"
#include "renew_desk.h"
#include "custom_barcode_screen.h"
#include "label_designer.h"
#include "label_print_screens.h"
#include "reservation_days_dialog.h"
#include "reservation_list.h"
#include "schema.h"
#include "return_desk.h"
#include "system_settings_dialog.h"
#include "table_query_dialog.h"
#include "web_result_picker.h"
#include "lookup_settings_dialog.h"

#include <QDialogButtonBox>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include "class_share_screen.h"
#include "grouped_statistics_screen.h"
#include "ranking_screen.h"
#include "summary_screens.h"

#include <QMenu>
#include <QFontInfo>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>

using namespace tushu::ui;

using namespace tushu;
using namespace tushu::app;
using apptest::MessageRecorder;
using Kind = tushu::ui::MessageKind;

// Registers the exit choice with Qt's meta-type system so exitChoices_data can use it as a data
// column and exitChoices can QFETCH it.
Q_DECLARE_METATYPE(TfrmExit::Choice)

namespace {

// Takes a snapshot of the visible top-level widgets. guardedCommandsRefusedWithoutRight compares
// the snapshot taken before triggering refused commands with one taken after, so a refused command
// that still popped up a window makes the sets differ.
QSet<QWidget *> visibleWindows()
{
    QSet<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            out.insert(w);
    }
    return out;
}

// Every screen of a session, as made by whoever opens it, with the rights that let an
// operator open it (any one of them; none: anyone who has logged in).
struct ScreenCase {
    // Label used in QVERIFY2 failure texts, so a failing row names its screen.
    const char *name;
    // Builds a new screen on the given context. The caller owns the result;
    // everyScreenAsksItsOwnRight holds it in a unique_ptr.
    std::function<ScreenDialog *(AppContext &)> make;
    // An empty list means the screen only needs someone logged in. In that case the refusal half
    // of the test clears the operator instead of giving the other rights.
    QList<Right> rights;
};

// Wraps a screen class as a factory for screens built from the context alone. Screens that need a
// mode set after construction get explicit lambdas in the table instead.
template<class Screen> std::function<ScreenDialog *(AppContext &)> made()
{
    return [](AppContext &ctx) { return new Screen(ctx); };
}

QList<ScreenCase> everyScreen()
{
    // Right lists shared by the table rows. "entry" lets either basic operations or administration
    // open a screen; "anyone" is empty, meaning login only.
    const QList<Right> settings {Right::SystemSettings}, administration {Right::SystemAdministration},
        basic {Right::BasicOperations}, query {Right::SystemQuery},
        entry {Right::BasicOperations, Right::SystemAdministration}, statistics {Right::Statistics},
        printing {Right::ReportPrinting}, anyone;
    // One row per screen and mode. The same class can appear twice with different rights, for
    // example as a settings editor and as a picker anyone may use.
    return {
        {"TfrmsysSet", made<TfrmsysSet>(), settings},
        {"TfrmSetNumLength", made<TfrmSetNumLength>(), settings},
        {"TfrmSetZd", made<TfrmSetZd>(), settings},
        {"TfrmName", made<TfrmName>(), settings},
        {"TfrmyyDay", made<TfrmyyDay>(), settings},
        {"TfrmSetMan", made<TfrmSetMan>(), settings},
        {"TfrmChangePassword", made<TfrmChangePassword>(), anyone},
        {"Tfrmreadertype", made<Tfrmreadertype>(), settings},
        {"Tfrmreadertype as picker",
            [](AppContext &ctx) {
                // In picker mode the reader-type screen asks no right, unlike its settings row.
                auto *s = new Tfrmreadertype(ctx);
                s->setPickerMode(true);
                return s;
            },
            anyone},
        {"TfrmAddRdType", made<TfrmAddRdType>(), settings},
        {"TfrmbookType", made<TfrmbookType>(), settings},
        {"Tfrmbooktypesl", made<Tfrmbooktypesl>(), anyone},
        {"Tfrmchubanshe", made<Tfrmchubanshe>(), settings},
        {"Tfrmchubanshe as picker",
            [](AppContext &ctx) {
                // setPickMode makes the publisher screen open for anyone; the plain row needs the
                // settings right.
                auto *s = new Tfrmchubanshe(ctx);
                s->setPickMode(true);
                return s;
            },
            anyone},
        {"TfrmAddCbs", made<TfrmAddCbs>(), settings},
        {"Tfrmbook", made<Tfrmbook>(), administration},
        {"TfrmbookTj", made<TfrmbookTj>(), administration},
        {"TfrmAddBook", made<TfrmAddBook>(), entry},
        {"TfrmSelBook", made<TfrmSelBook>(), anyone},
        {"TfrmSelBookLd", made<TfrmSelBookLd>(), anyone},
        {"TfrmSelWebBook", made<TfrmSelWebBook>(), anyone},
        {"TfrmSelBookYc", made<TfrmSelBookYc>(), anyone},
        {"TfrmLookupSettings", made<TfrmLookupSettings>(), settings},
        {"TfrmqiKan", made<TfrmqiKan>(), administration},
        {"TfrmAddqikan", made<TfrmAddqikan>(), entry},
        {"TfrmSelQikanLd", made<TfrmSelQikanLd>(), anyone},
        {"TfrmqikanMulu", made<TfrmqikanMulu>(), administration},
        {"TfrmAddQikanMulu", made<TfrmAddQikanMulu>(), administration},
        {"Tfrmreader", made<Tfrmreader>(), administration},
        {"TfrmAddreader", made<TfrmAddreader>(), entry},
        {"TfrmReaderCz", made<TfrmReaderCz>(), entry},
        {"TfrmReaderCzMan", made<TfrmReaderCzMan>(), administration},
        {"TfrmReaderGs", made<TfrmReaderGs>(), basic},
        {"TfrmReaderZx", made<TfrmReaderZx>(), basic},
        {"TfrmReaderTk", made<TfrmReaderTk>(), basic},
        {"TfrmSelReader", made<TfrmSelReader>(), anyone},
        {"TfrmbookLend", made<TfrmbookLend>(), basic},
        {"Tfrmbookxulend", made<Tfrmbookxulend>(), basic},
        {"Tfrmbookreturn", made<Tfrmbookreturn>(), basic},
        {"TfrmbookLendOk", made<TfrmbookLendOk>(), basic},
        {"Tfrmqikanlend", made<Tfrmqikanlend>(), basic},
        {"Tfrmqikanxulend", made<Tfrmqikanxulend>(), basic},
        {"Tfrmqikanreturn", made<Tfrmqikanreturn>(), basic},
        {"TfrmShowCq", made<TfrmShowCq>(), query},
        {"TfrmAddFk", made<TfrmAddFk>(), basic},
        {"Tfrmfk", made<Tfrmfk>(), administration},
        {"TfrmbookZx", made<TfrmbookZx>(), basic},
        {"TfrmQikanZx", made<TfrmQikanZx>(), basic},
        {"TfrmBookZxMan", made<TfrmBookZxMan>(), administration},
        {"TfrmQikanZxMan", made<TfrmQikanZxMan>(), administration},
        {"TfrmBookFF", made<TfrmBookFF>(), basic},
        {"TfrmClear", made<TfrmClear>(), administration},
        {"TfrmBookFFman", made<TfrmBookFFman>(), administration},
        {"TfrmBookFFman in query mode",
            [](AppContext &ctx) {
                // hideEditing turns the distribution manager into a query view, so the row expects
                // the query right instead of administration; the two write-off managers below
                // follow the same pattern.
                auto *s = new TfrmBookFFman(ctx);
                s->hideEditing();
                return s;
            },
            query},
        {"TfrmBookZxMan in query mode",
            [](AppContext &ctx) {
                // Same query-mode variant for the book write-off manager.
                auto *s = new TfrmBookZxMan(ctx);
                s->hideEditing();
                return s;
            },
            query},
        {"TfrmQikanZxMan in query mode",
            [](AppContext &ctx) {
                // Same query-mode variant for the periodical write-off manager.
                auto *s = new TfrmQikanZxMan(ctx);
                s->hideEditing();
                return s;
            },
            query},
        {"TfrmshowqkCq", made<TfrmshowqkCq>(), query},
        {"TfrmShowYd", made<TfrmShowYd>(), administration},
        {"TfrmDrMarc", made<TfrmDrMarc>(), administration},
        {"TfrmDr", made<TfrmDr>(), administration},
        {"TfrmbookYb", made<TfrmbookYb>(), administration},
        {"TfrmDrMarcQk", made<TfrmDrMarcQk>(), administration},
        {"Tfrmbookfind", made<Tfrmbookfind>(), query},
        {"Tfrmqikanfind", made<Tfrmqikanfind>(), query},
        {"Tfrmreaderfind", made<Tfrmreaderfind>(), query},
        {"TfrmbooklendFind", made<TfrmbooklendFind>(), query},
        {"Tfrmbookreturnfind", made<Tfrmbookreturnfind>(), query},
        {"Tfrmqikanlendfind", made<Tfrmqikanlendfind>(), query},
        {"Tfrmqikanreturnfind", made<Tfrmqikanreturnfind>(), query},
        {"TfrmYinXiangType", made<TfrmYinXiangType>(), settings},
        {"TfrmYinXiangType as picker", [](AppContext &ctx) { return new TfrmYinXiangType(ctx, nullptr, true); },
            anyone},
        {"TfrmYinXiang", made<TfrmYinXiang>(), administration},
        {"TfrmYinXiang for queries", [](AppContext &ctx) { return new TfrmYinXiang(ctx, nullptr, true); }, query},
        {"TfrmAddYx", made<TfrmAddYx>(), administration},
        {"TfrmYinXiangLend", made<TfrmYinXiangLend>(), basic},
        {"TfrmYinXiangReturn", made<TfrmYinXiangReturn>(), basic},
        {"TfrmAllBook", made<TfrmAllBook>(), printing},
        {"TfrmAllqikan", made<TfrmAllqikan>(), printing},
        {"TfrmAllreader", made<TfrmAllreader>(), printing},
        {"TfrmpSelf", made<TfrmpSelf>(), printing},
        {"TfrmLabelDesign", made<TfrmLabelDesign>(), printing},
        {"TfrmYinxiangLendFind", made<TfrmYinxiangLendFind>(), query},
        {"TfrmYinXiangReturnFind", made<TfrmYinXiangReturnFind>(), query},
        {"TfrmFindTy", made<TfrmFindTy>(), anyone},
        {"TfrmZhtj", made<TfrmZhtj>(), anyone},
        {"TfrmZhaoxiang", made<TfrmZhaoxiang>(), anyone},
        {"TfrmBookSort", made<TfrmBookSort>(), statistics},
        {"Tfrmqikansort", made<Tfrmqikansort>(), statistics},
        {"TfrmReaderSort", made<TfrmReaderSort>(), statistics},
        {"TfrmReaderSortType", made<TfrmReaderSortType>(), statistics},
        {"TfrmReaderSortDep", made<TfrmReaderSortDep>(), statistics},
        {"Tfrmbookfenlei", made<Tfrmbookfenlei>(), statistics},
        {"TfrmQikanFenLei", made<TfrmQikanFenLei>(), statistics},
        {"TfrmReaderFenlei", made<TfrmReaderFenlei>(), statistics},
        {"TfrmYinXiangFenlei", made<TfrmYinXiangFenlei>(), statistics},
        {"TfrmBookZL", made<TfrmBookZL>(), statistics},
        {"TfrmToday", made<TfrmToday>(), query},
        {"TfrmFaKuan", made<TfrmFaKuan>(), statistics},
    };
}

// Returns the captions of the top-level menus whose QMenu is enabled, in menu-bar order. It relies
// on every menu-bar action carrying a menu, because it dereferences menu() without a check.
QStringList enabledMenus(const Tfrmmain &main)
{
    QStringList out;
    for (const QAction *a : main.menuBar()->actions()) {
        if (a->menu()->isEnabled())
            out << a->text();
    }
    return out;
}

} // namespace

// Each private slot is one Qt Test function; the _data slots supply the rows for the test of the
// same name.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function and clears the application style sheet, so a skin applied in
    // skinCommands does not carry over into later tests.
    void cleanup() { qApp->setStyleSheet(QString()); }
    void layout();
    void menusFollowRights_data();
    void menusFollowRights();
    void guardedCommandsRefusedWithoutRight();
    void unguardedCommandsAct_data();
    void unguardedCommandsAct();
    void switchUserClosesSessionAndLogsInAgain();
    void exitChoices_data();
    void exitChoices();
    void presentation_data();
    void presentation();
    void skinCommands();
    void statisticsMenu();
    void backgroundPicture();
    void everyScreenAsksItsOwnRight();
    void desksAndPlacedScreensOpenAtTheWorkArea();
    void qtTextsAreChinese();
    void chineseFaceWhateverTheLocale();
    void focusComesBackAfterAScreenCloses();
    void oneCameraWindowAlsoFromMaintenance();
};

// Checks the window title, the ten menus in bar order, the fifteen tool buttons and the twelve
// function-key actions.
void TestMainWindow::layout()
{
    APP_FOLDER(lib);
    AppContext &ctx = lib.start();
    Tfrmmain main(ctx);
    QCOMPARE(main.windowTitle(), QString("图书管理系统"));
    QStringList menus;
    for (QAction *a : main.menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus,
        QStringList({"【系统设置】", "【系统管理】", "【基本操作】", "【系统查询】", "【今日信息】", "【排行统计】",
            "【条码打印】", "【系统维护】", "【选择皮肤】", "【帮助】"}));
    QStringList tools;
    // toolAction returns null past the last button, which ends the loop; the same convention
    // bounds keyAction.
    for (int i = 0; main.toolAction(i); ++i)
        tools << main.toolAction(i)->text();
    QCOMPARE(tools,
        QStringList({"书籍管理", "期刊管理", "读者管理", "书籍查询", "读者查询", "借阅查询", "超期查询", "充扣押金",
            "读者挂失", "读者注销", "今日数据", "资金汇总", "借阅排行", "视频照相", "退出软件"}));
    const QStringList keys = {"书籍借阅", "书籍续借", "书籍归还", "期刊借阅", "期刊续借", "期刊归还", "新增书籍",
        "新增期刊", "新增读者", "书籍注销", "期刊注销", "丢失罚款"};
    for (int i = 0; i < keys.size(); ++i) {
        // Key i is bound to F(i+1). For i = 0 the key is "F1" and the expected caption is
        // "书籍借阅【F1】".
        const QString key = QString("F%1").arg(i + 1);
        QCOMPARE(main.keyAction(i)->text(), keys[i] + "【" + key + "】");
        QCOMPARE(main.keyAction(i)->shortcut(), QKeySequence(key));
    }
    // There must be no thirteenth key action.
    QVERIFY(!main.keyAction(keys.size()));
}

// What a librarian finds in the menus, written out as the librarian knows them: for each
// right, the menus it opens and the entries it lets one use ("【menu】entry"; a sub-menu
// counts as one entry, usable when all of its entries are).
namespace {

// The entries every operator who has logged in can use.
const QStringList kEveryonesEntries {"【系统设置】退出本系统", "【系统维护】备份数据库", "【系统维护】还原数据库",
    "【系统维护】管理员密码修改", "【系统维护】更改背景图片", "【系统维护】记事本", "【系统维护】计算器",
    "【系统维护】视频照相", "【选择皮肤】办公模式", "【选择皮肤】春", "【选择皮肤】夏", "【选择皮肤】秋",
    "【选择皮肤】冬", "【选择皮肤】橄榄绿", "【选择皮肤】橘红色", "【选择皮肤】不用皮肤", "【帮助】软件使用手册",
    "【帮助】升级程序", "【帮助】关于"};
// The menus every operator opens.
const QStringList kEveryonesMenus {"【今日信息】", "【系统维护】", "【选择皮肤】", "【帮助】"};

// Entries the settings right enables, written as menu caption plus entry caption.
const QStringList kSettingsEntries {"【系统设置】系统参数设置", "【系统设置】编号宽度设置", "【系统设置】数据字典设置",
    "【系统设置】读者类型设置", "【系统设置】图书类型设置", "【系统设置】音像制品、电子资料、物品分类",
    "【系统设置】出版社内容设置", "【系统设置】密级设置", "【系统设置】图书馆名称设置", "【系统设置】预约天数设置",
    "【系统设置】图书管理员设置", "【系统设置】联机查询设置"};
// The administration right also covers two entries that sit in other menus, as the inline comment
// notes.
const QStringList kAdministrationEntries {"【系统管理】书籍资料管理", "【系统管理】期刊资料管理",
    "【系统管理】读者资料管理", "【系统管理】读者充扣押金管理", "【系统管理】丢失罚款管理", "【系统管理】书籍注销管理",
    "【系统管理】期刊注销管理", "【系统管理】书籍发放管理", "【系统管理】查看读者预定", "【系统管理】书籍预编管理",
    "【系统管理】导入Excel数据", "【系统管理】导入Marc_图书数据", "【系统管理】导入Marc_期刊数据",
    "【系统管理】音像制品、电子资料、物品管理",
    // The deposit journal sits among the queries and the clean-up among the maintenance,
    // but both are the administrator's.
    "【系统查询】读者充押扣金查询", "【系统维护】旧数据清理"};
// Entries enabled by the basic-operations right.
const QStringList kBasicEntries {"【基本操作】书籍借阅", "【基本操作】书籍续借", "【基本操作】书籍归还",
    "【基本操作】期刊借阅", "【基本操作】期刊续借", "【基本操作】期刊归还", "【基本操作】新增书籍",
    "【基本操作】新增期刊", "【基本操作】新增读者", "【基本操作】充扣押金", "【基本操作】读者挂失",
    "【基本操作】读者注销", "【基本操作】读者退卡", "【基本操作】丢失罚款", "【基本操作】书籍注销",
    "【基本操作】期刊注销", "【基本操作】书籍发放", "【基本操作】音像物品借阅", "【基本操作】音像物品归还"};
// Entries enabled by the query right, including the today lists in a menu everyone can open.
const QStringList kQueryEntries {"【系统查询】书籍资料查询", "【系统查询】书籍借阅查询", "【系统查询】书籍归还查询",
    "【系统查询】书籍未还超期查询", "【系统查询】期刊资料查询", "【系统查询】期刊借阅查询", "【系统查询】期刊归还查询",
    "【系统查询】期刊未还超期查询", "【系统查询】音像制品、电子资料、物品查询",
    "【系统查询】音像制品、电子资料、物品借出查询", "【系统查询】音像制品、电子资料、物品归还查询",
    "【系统查询】读者资料查询", "【系统查询】读者借阅证到期查询", "【系统查询】书籍注销查询",
    "【系统查询】期刊注销查询", "【系统查询】书籍发放查询",
    // Today's lists open for everyone, but each entry is a query.
    "【今日信息】今日入库书籍", "【今日信息】今日入库期刊", "【今日信息】今日登记读者", "【今日信息】今日借出图书",
    "【今日信息】今日归还图书", "【今日信息】今日借出期刊", "【今日信息】今日归还期刊"};
// Entries enabled by the statistics right; the classification entries are sub-menus and count as
// one entry each.
const QStringList kStatisticsEntries {"【排行统计】书籍借出次数排行榜", "【排行统计】期刊借出次数排行榜",
    "【排行统计】读者借阅排行榜", "【排行统计】读者类型借阅排行榜", "【排行统计】读者部门借阅排行榜",
    "【排行统计】书籍类型统计", "【排行统计】书籍资料分类统计", "【排行统计】期刊资料分类统计",
    "【排行统计】读者资料分类统计", "【排行统计】音像制品、电子出版物分类统计", "【排行统计】租金罚款统计分析"};
// Entries enabled by the report-printing right, all under the barcode-printing menu.
const QStringList kPrintingEntries {"【条码打印】打印书籍条形码、书标", "【条码打印】打印期刊资料条形码",
    "【条码打印】打印读者资料条形码、读者借阅证", "【条码打印】自定义条形码打印"};

// The entries of the main menu an operator can use, as "【menu】entry"; a sub-menu is one
// entry, usable when all its entries are, and shown as "…（部分）" when only some are.
QStringList usableEntries(const Tfrmmain &main)
{
    // Separators are skipped. A plain action counts only when it is enabled.
    QStringList out;
    for (const QAction *menuAction : main.menuBar()->actions()) {
        for (const QAction *a : menuAction->menu()->actions()) {
            if (a->isSeparator())
                continue;
            const QString name = menuAction->text() + a->text();
            // Worked example: a sub-menu of 8 entries with 8 enabled gives its plain name, 3
            // enabled gives name plus "（部分）", and 0 enabled leaves it out.
            if (const QMenu *sub = a->menu()) {
                qsizetype all = 0, usable = 0;
                for (const QAction *e : sub->actions()) {
                    if (!e->isSeparator()) {
                        ++all;
                        usable += e->isEnabled() ? 1 : 0;
                    }
                }
                if (usable == all)
                    out << name;
                else if (usable > 0)
                    out << name + QStringLiteral("（部分）");
            } else if (a->isEnabled()) {
                out << name;
            }
        }
    }
    // Sorting makes the comparison independent of menu order; callers sort the expected list to
    // match.
    out.sort();
    return out;
}

} // namespace

// One row per right, plus "none" and "all". The expected menus and entries leave out everyone's,
// which the test adds before comparing.
void TestMainWindow::menusFollowRights_data()
{
    QTest::addColumn<QList<Right>>("rights");
    QTest::addColumn<QStringList>("guardedMenus"); // the menus of rights that open
    QTest::addColumn<QStringList>("entries"); // the entries, beside everyone's, that can be used
    // With no right, only everyone's menus and entries may be enabled.
    QTest::newRow("none") << QList<Right>() << QStringList() << QStringList();
    QTest::newRow("系统设置") << QList<Right> {Right::SystemSettings} << QStringList {"【系统设置】"}
                              << kSettingsEntries;
    QTest::newRow("系统管理") << QList<Right> {Right::SystemAdministration} << QStringList {"【系统管理】"}
                              << kAdministrationEntries;
    QTest::newRow("基本操作") << QList<Right> {Right::BasicOperations} << QStringList {"【基本操作】"} << kBasicEntries;
    QTest::newRow("系统查询") << QList<Right> {Right::SystemQuery} << QStringList {"【系统查询】"} << kQueryEntries;
    QTest::newRow("统计分析") << QList<Right> {Right::Statistics} << QStringList {"【排行统计】"} << kStatisticsEntries;
    QTest::newRow("报表打印") << QList<Right> {Right::ReportPrinting} << QStringList {"【条码打印】"}
                              << kPrintingEntries;
    // All rights together must enable exactly the union of the per-right lists, so no entry needs
    // two rights at once.
    QTest::newRow("all") << allRights()
                         << QStringList {"【系统设置】", "【系统管理】", "【基本操作】", "【系统查询】", "【排行统计】",
                                "【条码打印】"}
                         << kSettingsEntries + kAdministrationEntries + kBasicEntries + kQueryEntries
            + kStatisticsEntries + kPrintingEntries;
}

// Compares the enabled menus and the usable entries with the expected lists for the row's rights.
void TestMainWindow::menusFollowRights()
{
    QFETCH(QList<Right>, rights);
    QFETCH(QStringList, guardedMenus);
    QFETCH(QStringList, entries);
    APP_FOLDER(lib);
    AppContext &ctx = lib.start();
    Tfrmmain main(ctx);
    // The operator is set on the context first; applyOperator then reads it and updates the
    // actions, so swapping these two calls would test the previous state.
    ctx.setOperator(Operator {"张三", rights});
    main.applyOperator();
    // enabledMenus keeps bar order, so both lists are sorted before comparing.
    QStringList expected = guardedMenus + kEveryonesMenus;
    QStringList enabled = enabledMenus(main);
    expected.sort();
    enabled.sort();
    QCOMPARE(enabled, expected);
    QStringList expectedEntries = entries + kEveryonesEntries;
    expectedEntries.sort();
    // usableEntries already returns a sorted list.
    QCOMPARE(usableEntries(main), expectedEntries);
}

// Logs in through the login window as an operator with no rights, then tries every command that is
// not everyone's, every F-key and every tool button.
void TestMainWindow::guardedCommandsRefusedWithoutRight()
{
    APP_LIBRARY(lib);
    lib.addOperator("无权", "pw", {});
    AppContext &ctx = lib.start();
    Tfrmlogin login(ctx);
    login.start();
    login.passwordEdit()->setText("pw");
    QVERIFY(login.tryLogin());
    Tfrmmain &main = *login.mainWindow();
    // The main window is made active so the key clicks below reach its F-key shortcuts.
    QApplication::setActiveWindow(&main);
    MessageRecorder messages;
    const QSet<QWidget *> before = visibleWindows();

    // Everyone's commands, as a librarian knows them; every other command needs a right.
    const QStringList everyones {"exit", "backup", "restore", "changePassword", "background", "notepad", "calculator",
        "camera", "manual", "upgrade", "about"};
    // Skin commands are recognised by their "skin:" id prefix rather than listed one by one.
    auto isEveryones = [&](const QString &id) { return everyones.contains(id) || id.startsWith("skin:"); };
    int guarded = 0;
    for (const Command &c : commands()) {
        if (isEveryones(c.id))
            continue;
        ++guarded;
        // A command may have no action; runCommand is still checked for it below.
        if (QAction *a = main.commandAction(c.id)) {
            QVERIFY2(!a->isEnabled(), qPrintable(c.caption));
            // Enabling the action by hand and triggering it shows that the refusal happens in the
            // command path itself, not only through the disabled entry.
            a->setEnabled(true); // even a menu entry left enabled does not get past the guard
            a->trigger();
        }
        // runCommand returns false when the operator lacks the command's right.
        QVERIFY2(!main.runCommand(c.id), qPrintable(c.caption));
    }
    // Guards against an empty or shrunken command list, which would let the loop pass without
    // checking anything.
    QVERIFY(guarded > 6);
    for (int i = 0; main.keyAction(i); ++i) {
        QAction *key = main.keyAction(i);
        QVERIFY(!key->isEnabled());
        key->setEnabled(true);
        // The spy proves the key press did reach the action, so the absence of windows and
        // messages checked below comes from the guard.
        QSignalSpy pressed(key, &QAction::triggered);
        QTest::keyClick(&main, Qt::Key(Qt::Key_F1 + i));
        QCOMPARE(pressed.count(), 1);
    }
    for (int i = 0; main.toolAction(i); ++i) {
        // 退出软件 and 视频照相 are everyone's; the others need a right.
        const QString caption = main.toolAction(i)->text();
        // Only the exit and camera tool buttons stay enabled without any right.
        QCOMPARE(main.toolAction(i)->isEnabled(), caption == "退出软件" || caption == "视频照相");
    }
    // Refusals here are silent: no message is recorded for any refused command, key or tool
    // button.
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(main.sessionWindows(), QList<QWidget *>());
    // No window opened and no session screen was registered.
    QCOMPARE(visibleWindows(), before);
}

// Each row gives a command id, optional settings-file content, the expected message kind and text,
// or the class of the screen it opens when the text is empty.
void TestMainWindow::unguardedCommandsAct_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text"); // the message shown; empty when a screen opens
    QTest::addColumn<QString>("screen"); // the class of the screen that opens
    const int info = int(Kind::Information), warning = int(Kind::Warning);
    QTest::newRow("还原数据库") << "restore" << QByteArray() << info << "请使用《数据库还原工具！》" << QString();
    QTest::newRow("备份数据库") << "backup" << QByteArray() << info << "数据库备份成功！" << QString();
    // The settings supply a web user and password. After the upgrade, the test expects them as the
    // database's first web administrator.
    QTest::newRow("升级程序") << "upgrade" << QByteArray("[web]\nuser=网站管理员\npassword=换过的密码\n") << info
                              << "升级成功！" << QString();
    QTest::newRow("关于") << "about" << QByteArray() << info << QString("图书馆管理系统\n版本 %1").arg(TUSHU_VERSION)
                          << QString();
    QTest::newRow("软件使用手册") << "manual" << QByteArray() << warning << "找不到帮助文件：help.doc" << QString();
    // The notepad path points at a program that does not exist, so starting it fails with a
    // warning naming that path; the calculator row does the same.
    QTest::newRow("记事本") << "notepad" << QByteArray("[tools]\nnotepad=/nonexistent/notes\n") << warning
                            << "无法启动程序：/nonexistent/notes" << QString();
    QTest::newRow("计算器") << "calculator" << QByteArray("[tools]\ncalculator=/nonexistent/calc\n") << warning
                            << "无法启动程序：/nonexistent/calc" << QString();
    // Kind 0 is not checked in this row: an empty text selects the screen branch instead.
    QTest::newRow("管理员密码修改") << "changePassword" << QByteArray() << 0 << QString()
                                    << "tushu::ui::TfrmChangePassword";
}

// Triggers one unguarded command as an operator without rights and checks its message or the
// screen it opens.
void TestMainWindow::unguardedCommandsAct()
{
    QFETCH(QString, id);
    QFETCH(QByteArray, ini);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, screen);
    APP_LIBRARY(lib, ini);
    AppContext &ctx = lib.start();
    Tfrmmain main(ctx);
    // The operator has no rights, so the command is enabled only because it is everyone's.
    ctx.setOperator(Operator {"无权", {}});
    main.applyOperator();
    MessageRecorder messages;
    QVERIFY(main.commandAction(id)->isEnabled());
    // The upgrade first asks a question. Answering No must show only that question; the test then
    // clears the record and answers Yes for the real run.
    if (id == "upgrade") {
        // It asks first; No leaves the database alone.
        messages.answer = false;
        main.commandAction(id)->trigger();
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY(isQuestion(messages.shown[0].kind));
        messages.answer = true;
        messages.shown.clear();
    }
    main.commandAction(id)->trigger();
    // The question of the second run is removed so the checks below see only the outcome message.
    if (id == "upgrade") {
        QVERIFY(!messages.shown.isEmpty() && isQuestion(messages.shown[0].kind));
        messages.shown.removeFirst();
    }
    if (text.isEmpty()) {
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(main.sessionWindows().size(), 1);
        // className includes the namespace, which is why the data column holds the fully qualified
        // name.
        QCOMPARE(main.sessionWindows()[0]->metaObject()->className(), screen.toLatin1());
        // The changed-password screen opens modal.
        QVERIFY(main.sessionWindows()[0]->isModal());
        return;
    }
    QCOMPARE(messages.texts(), QStringList {text});
    QCOMPARE(int(messages.shown[0].kind), kind);
    // Every unguarded command's message carries the same title.
    QCOMPARE(messages.shown[0].title, QString("提示"));
    if (id == "upgrade") {
        // A successful upgrade creates the bookpic folder.
        QVERIFY(QDir(lib.path("bookpic/x")).exists());
        // The web side's first administrator, from the settings.
        QCOMPARE(webAdministrators(ctx.db()), (QList<WebAdministrator> {{"网站管理员", "换过的密码"}}));
    }
    // A backup writes exactly one file into the library's backup folder.
    if (id == "backup")
        QCOMPARE(QDir(lib.path("backup")).entryList(QDir::Files).size(), 1);
}

// Checks that switching user closes the open session screens, logs out, shows the login window
// again, and that a second login reuses the same main window with the new operator's rights.
void TestMainWindow::switchUserClosesSessionAndLogsInAgain()
{
    APP_LIBRARY(lib);
    lib.addOperator("无权", "pw1", {});
    lib.addOperator("设置员", "pw2", {Right::SystemSettings});
    AppContext &ctx = lib.start();
    Tfrmlogin login(ctx);
    login.start();
    MessageRecorder messages;
    login.operatorList()->setCurrentText("无权");
    login.passwordEdit()->setText("pw1");
    QVERIFY(login.tryLogin());
    Tfrmmain &main = *login.mainWindow();
    // The operator without rights gets the settings menu disabled.
    QVERIFY(!main.menu(MenuGroup::SystemSettings)->isEnabled());
    // 密级设置 opens the data dictionary, a settings screen: refused like its menu.
    QVERIFY(!main.runCommand("secrecy"));
    QVERIFY(main.runCommand("changePassword"));
    // A QPointer becomes null once the widget is deleted, which lets the test observe the deletion
    // of the opened screen.
    QPointer<QWidget> opened = main.sessionWindows().value(0);
    QVERIFY(opened && opened->isVisible());

    // Switching user counts as a completed exit choice, so finishExit returns true.
    QVERIFY(main.finishExit(TfrmExit::Choice::SwitchUser));
    QVERIFY(!opened || !opened->isVisible());
    // The closed screen goes away only once posted deferred deletes are delivered; after that the
    // QPointer must be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!opened);
    QVERIFY(!main.isVisible());
    // The context has no operator after the switch.
    QVERIFY(!ctx.loggedIn());
    QVERIFY(login.isVisible());
    // The password field is emptied for the next login, and both operators are still offered.
    QCOMPARE(login.passwordEdit()->text(), QString());
    QCOMPARE(login.operatorList()->count(), 2);

    login.operatorList()->setCurrentText("设置员");
    login.passwordEdit()->setText("pw2");
    QVERIFY(login.tryLogin());
    // The login window hands back the same main window rather than a new one.
    QCOMPARE(login.mainWindow(), &main);
    QVERIFY(main.isVisible());
    QVERIFY(main.menu(MenuGroup::SystemSettings)->isEnabled());
    // After applyOperator for the new operator, settings commands are enabled and run.
    QVERIFY(main.commandAction("sysSet")->isEnabled());
    QVERIFY(main.runCommand("sysSet"));
    QCOMPARE(main.sessionWindows().size(), 1);
    QCOMPARE(main.sessionWindows()[0]->metaObject()->className(), "tushu::ui::TfrmsysSet");
    QCOMPARE(messages.texts(), QStringList());
}

// Each row is one exit choice. backupFails forces the backup to fail, answer is the reply to the
// follow-up question, ends says whether the program ends, and messageCount is how many messages
// appear. When the backup fails, two messages appear and the answer alone decides whether to quit.
void TestMainWindow::exitChoices_data()
{
    QTest::addColumn<TfrmExit::Choice>("choice");
    QTest::addColumn<bool>("backupFails");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<int>("messageCount");
    using C = TfrmExit::Choice;
    QTest::newRow("取消退出") << C::Cancel << false << true << false << 0;
    QTest::newRow("直接退出") << C::Quit << false << true << true << 0;
    QTest::newRow("备份退出") << C::BackupAndQuit << false << true << true << 0;
    QTest::newRow("备份失败，留下") << C::BackupAndQuit << true << false << false << 2;
    QTest::newRow("备份失败，仍然退出") << C::BackupAndQuit << true << true << true << 2;
}

void TestMainWindow::exitChoices()
{
    QFETCH(TfrmExit::Choice, choice);
    QFETCH(bool, backupFails);
    QFETCH(bool, answer);
    QFETCH(bool, ends);
    QFETCH(int, messageCount);
    APP_LIBRARY(lib);
    // Replacing the backup folder with a plain file of the same name makes the backup fail.
    if (backupFails) {
        // A file where the backup folder should be.
        QDir(lib.path("backup")).removeRecursively();
        QFile f(lib.path("backup"));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    AppContext &ctx = lib.start();
    Tfrmmain main(ctx);
    // An operator without rights is enough, since changing the password is everyone's command.
    ctx.setOperator(Operator {"张三", {}});
    main.applyOperator();
    main.show();
    QVERIFY(main.runCommand("changePassword"));
    QPointer<QWidget> opened = main.sessionWindows().value(0);
    MessageRecorder messages;
    messages.answer = answer;
    // The spy counts programEnd, which must fire exactly once when the choice ends the program.
    QSignalSpy end(&main, &Tfrmmain::programEnd);

    // finishExit returns whether the program ends; Cancel and a refused quit after a failed backup
    // leave everything open.
    QCOMPARE(main.finishExit(choice), ends);
    QCOMPARE(end.count(), ends ? 1 : 0);
    QCOMPARE(main.isVisible(), !ends);
    // The opened session screen stays visible exactly when the program does not end.
    QCOMPARE(opened && opened->isVisible(), !ends);
    QCOMPARE(messages.shown.size(), messageCount);
    if (messageCount) {
        // A failed backup shows a critical message first, then asks whether to quit anyway.
        QCOMPARE(messages.shown[0].kind, Kind::Critical);
        QCOMPARE(messages.shown[1].kind, Kind::Question);
        QCOMPARE(messages.shown[1].text, QString("数据库备份失败，是否仍然退出？"));
    }
    if (choice == TfrmExit::Choice::BackupAndQuit && !backupFails)
        QCOMPARE(QDir(lib.path("backup")).entryList(QDir::Files).size(), 1);
    // Unlike switching user, these choices leave the operator logged in.
    QCOMPARE(ctx.loggedIn(), true);
}

// tc=1 gives the neutral presentation; any other value gives the full one.
void TestMainWindow::presentation_data()
{
    QTest::addColumn<int>("tc");
    QTest::newRow("neutral") << 1;
    QTest::newRow("full") << 0;
}

void TestMainWindow::presentation()
{
    QFETCH(int, tc);
    // The settings file sets tc in its SetUserInfo section.
    APP_FOLDER(lib, QString("[SetUserInfo]\ntc=%1\n").arg(tc).toUtf8());
    AppContext &ctx = lib.start();
    Tfrmmain main(ctx);
    ctx.setOperator(Operator {"张三", {}});
    main.applyOperator();
    main.show();
    // Mirrors the rule under test: full whenever tc is not 1.
    const bool full = tc != 1;
    QCOMPARE(main.menu(MenuGroup::Help)->menuAction()->isVisible(), full);
    QCOMPARE(main.menu(MenuGroup::Skin)->menuAction()->isVisible(), full);
    // The maintenance menu shows in both presentations, while help, skins and the status bar
    // follow tc.
    QVERIFY(main.menu(MenuGroup::Maintenance)->menuAction()->isVisible());
    QCOMPARE(main.statusBar()->isVisible(), full);
    // The operator label shows the operator's name; the server label reports no connection.
    QCOMPARE(main.operatorLabel()->text(), QString("操作员：  张三"));
    QCOMPARE(main.serverLabel()->text(), QString("联机书目：未连接"));
    // A folder without a database names none.
    QCOMPARE(main.databaseLabel()->text(), QString());
}

// Each skin entry must store its file name in the configuration and apply that file's contents
// from the resources as the application style sheet.
void TestMainWindow::skinCommands()
{
    APP_FOLDER(lib, "[SetUserInfo]\ntc=0\n");
    AppContext &ctx = lib.start();
    Tfrmmain main(ctx);
    ctx.setOperator(Operator {"张三", {}});
    main.applyOperator();
    QStringList captions;
    for (QAction *a : main.menu(MenuGroup::Skin)->actions()) {
        if (!a->isSeparator())
            captions << a->text();
    }
    QCOMPARE(captions, QStringList({"办公模式", "春", "夏", "秋", "冬", "橄榄绿", "橘红色", "不用皮肤"}));

    // Each entry puts on the skin of its name: the one the configuration keeps, and the
    // style sheet shipped under that file.
    const QList<QPair<QString, QString>> skins {{"办公模式", "office.qss"}, {"春", "spring.qss"}, {"夏", "summer.qss"},
        {"秋", "autumn.qss"}, {"冬", "winter.qss"}, {"橄榄绿", "green.qss"}, {"橘红色", "orange.qss"}};
    // The entry is found by caption, so a renamed caption fails with that caption in the message.
    for (const auto &[caption, file] : skins) {
        QAction *entry = nullptr;
        for (QAction *a : main.menu(MenuGroup::Skin)->actions()) {
            if (a->text() == caption)
                entry = a;
        }
        QVERIFY2(entry, qPrintable(caption));
        entry->trigger();
        QCOMPARE(ctx.dm().config().skin(), file);
        QFile shipped(":/tushu/skin/" + file);
        QVERIFY2(shipped.open(QIODevice::ReadOnly), qPrintable(file));
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(shipped.readAll()));
    }
    // The no-skin command id stores its own value in the configuration and clears the style sheet.
    QVERIFY(main.runCommand("skin:无"));
    QCOMPARE(ctx.dm().config().skin(), QString("无"));
    QCOMPARE(qApp->styleSheet(), QString());
}

// Checks the ranking menu's entries and sub-menus, and which tool commands the statistics right
// allows.
void TestMainWindow::statisticsMenu()
{
    APP_FOLDER(lib, "[SetUserInfo]\ntc=0\n");
    AppContext &ctx = lib.start();
    Tfrmmain main(ctx);
    ctx.setOperator(Operator {"张三", {Right::Statistics}});
    main.applyOperator();
    QStringList captions;
    QMap<QString, QStringList> subMenus;
    for (QAction *a : main.menu(MenuGroup::Ranking)->actions()) {
        if (a->isSeparator())
            continue;
        captions << a->text();
        if (a->menu())
            for (QAction *entry : a->menu()->actions())
                subMenus[a->text()] << entry->text();
    }
    QCOMPARE(captions,
        QStringList({"书籍借出次数排行榜", "期刊借出次数排行榜", "读者借阅排行榜", "读者类型借阅排行榜",
            "读者部门借阅排行榜", "书籍类型统计", "书籍资料分类统计", "期刊资料分类统计", "读者资料分类统计",
            "音像制品、电子出版物分类统计", "租金罚款统计分析"}));
    // The book-classification sub-menu has eight entries; only this count is checked, not their
    // captions.
    QCOMPARE(subMenus.value("书籍资料分类统计").size(), 8);
    QCOMPARE(subMenus.value("期刊资料分类统计").value(6), QString("按期刊开本统计"));
    QCOMPARE(subMenus.value("读者资料分类统计"), QStringList({"按读者性别统计", "按读者类型统计", "按单位部门统计"}));
    // 今日数据 asks for 系统查询, not for 统计分析.
    QVERIFY(!main.canRun("todayData"));
    QVERIFY(main.canRun("moneySummary"));
    QVERIFY(main.canRun("loanRanking"));
}

// Checks that a missing background picture keeps its configured name, and that changing the
// picture copies the file into the photo folder and stores its name.
void TestMainWindow::backgroundPicture()
{
    // The settings name a picture that does not exist; showing it must keep that name and record
    // no message.
    APP_FOLDER(lib, "[picturepath]\npathstr=missing.jpg\n");
    AppContext &ctx = lib.start();
    MessageRecorder messages;
    Tfrmmain main(ctx);
    main.showBackgroundPicture(ctx.dm().config().backgroundPicture());
    QCOMPARE(main.backgroundPicture(), QString("missing.jpg"));

    QTemporaryDir elsewhere;
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString source = elsewhere.filePath("晨光.png");
    QVERIFY(picture.save(source));
    // A file of the same name already sits in the photo folder and must be replaced by the new
    // picture.
    QFile old(lib.path("photo/晨光.png"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older picture of the same name");
    old.close();

    // The copy is proved by the 8×6 size read back from the photo folder, since the old file was
    // not an image.
    main.changeBackgroundPicture(source);
    QCOMPARE(QImage(lib.path("photo/晨光.png")).size(), QSize(8, 6));
    QCOMPARE(ctx.dm().config().backgroundPicture(), QString("晨光.png"));
    QCOMPARE(main.backgroundPicture(), QString("晨光.png"));
    QCOMPARE(messages.texts(), QStringList());
}

// For each table row: first with every right but the screen's own, then with each of its rights
// alone.
void TestMainWindow::everyScreenAsksItsOwnRight()
{
    APP_LIBRARY(lib);
    AppContext &ctx = lib.start();
    MessageRecorder messages;
    int walked = 0;
    for (const ScreenCase &c : everyScreen()) {
        ++walked;
        // Every right but the screen's own; for a screen that asks none, nobody logged in.
        QList<Right> others;
        for (Right r : allRights()) {
            if (!c.rights.contains(r))
                others << r;
        }
        // A screen that asks no right can only be refused when nobody is logged in.
        if (c.rights.isEmpty())
            ctx.clearOperator();
        else
            ctx.setOperator(Operator {"他人", others});
        messages.shown.clear();
        // A fresh screen is made for every attempt, so the refused one cannot affect the one that
        // opens.
        std::unique_ptr<ScreenDialog> refused(c.make(ctx));
        // mayOpen is false before show is called.
        QVERIFY2(!refused->mayOpen(), c.name);
        // show on a refused screen keeps it hidden and records exactly one warning with the
        // no-right text.
        refused->show();
        QVERIFY2(!refused->isVisible(), c.name);
        QVERIFY2(messages.texts() == QStringList {noRightMessage()},
            qPrintable(QString::fromUtf8(c.name) + ": " + messages.texts().join("|")));
        QCOMPARE(messages.shown[0].kind, Kind::Warning);
        // exec() does not wait: the screen never shows.
        QCOMPARE(refused->exec(), int(QDialog::Rejected));
        QVERIFY2(!refused->isVisible(), c.name);
        QCOMPARE(messages.shown.size(), 2);
        refused.reset();
        // Deferred deletes are flushed so that nothing queued by the refused screen outlives the
        // loop step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Each of its rights alone opens it.
        const QList<QList<Right>> alone = c.rights.isEmpty() ? QList<QList<Right>> {{}} : [&] {
            QList<QList<Right>> out;
            for (Right r : c.rights)
                out << QList<Right> {r};
            return out;
        }();
        for (const QList<Right> &rights : alone) {
            ctx.setOperator(Operator {"本人", rights});
            messages.shown.clear();
            std::unique_ptr<ScreenDialog> opened(c.make(ctx));
            QVERIFY2(opened->mayOpen(), c.name);
            opened->show();
            QVERIFY2(opened->isVisible(), c.name);
            QVERIFY2(!messages.texts().contains(noRightMessage()), c.name);
            opened->close();
        }
    }
    // Every row was visited, and the table is large enough to be meaningful.
    QCOMPARE(walked, everyScreen().size());
    QVERIFY(walked > 40);
}

// Checks the database label, and that desks and placed screens open at the work area's top-left
// corner beside the key buttons and below the tool bar.
void TestMainWindow::desksAndPlacedScreensOpenAtTheWorkArea()
{
    APP_LIBRARY(lib);
    AppContext &ctx = lib.start();
    Tfrmmain main(ctx);
    ctx.setOperator(Operator {"管理员", allRights()});
    main.applyOperator();
    // A fixed geometry makes the corner checks below independent of the platform's default size.
    main.setGeometry(40, 30, 1000, 700);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // The database in use.
    if (test::onPostgres()) {
        const PgParams server = test::testDatabaseParams();
        QCOMPARE(main.databaseLabel()->text(),
            QString("数据库：%1:%2/%3").arg(server.host).arg(server.port).arg(server.database));
    } else {
        QCOMPARE(main.databaseLabel()->text(), QString("本地数据库"));
    }
    // The work-area corner must lie inside the window, past the key column and the tool bar.
    const QPoint corner = main.workAreaTopLeft();
    // To the right of the key buttons, below the tool bar.
    QVERIFY(corner.x() > main.geometry().left() + 100);
    QVERIFY(corner.y() > main.geometry().top() + 40);
    // Five desks plus the book-types screen, all placed screens.
    for (const char *id :
        {"bookLend", "bookReturn", "bookRenew", "periodicalLend", "periodicalRenew", "periodicalReturn", "bookTypes"}) {
        QVERIFY(main.runCommand(id));
        QWidget *opened = main.sessionWindows().constLast();
        // On a screen too small for the screen's smallest size beside the keys it moves,
        // just far enough to lie on the screen (tst_screen_size places them on 1366×768).
        if (opened->pos() != corner) {
            // When the screen is moved, it stays on the available area, moves only up or left of
            // the corner, and would overflow the area if left at the corner.
            const QRect available = main.screen()->availableGeometry();
            QVERIFY(available.contains(opened->pos()));
            QVERIFY(opened->x() <= corner.x() && opened->y() <= corner.y());
            QVERIFY(
                opened->width() + corner.x() > available.right() || opened->height() + corner.y() > available.bottom());
        }
        // Closing and flushing deferred deletes before the next command keeps constLast pointing
        // at the screen just opened.
        opened->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A screen that is not placed keeps the place the system gives it.
    QVERIFY(main.runCommand("sysSet"));
    QVERIFY(main.sessionWindows().constLast()->pos() != corner);
    main.closeSessionWindows();
}

// Checks that Qt's own button and file-dialog texts come out in Chinese once the translations are
// installed, then removes them again.
void TestMainWindow::qtTextsAreChinese()
{
    // The test fails early with a hint when Qt's Chinese catalogue is not installed.
    QVERIFY2(QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm"),
        "Qt's Chinese catalogues are missing: run scripts/setup.sh (qt6-translations-l10n)");
    // The default locale is kept so it can be restored at the end.
    const QLocale before;
    QVERIFY(installQtTranslations(*qApp));
    QDialogButtonBox buttons(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
    QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), QString("确定"));
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QString("取消"));
    QVERIFY(buttons.button(QDialogButtonBox::Yes)->text().startsWith("是"));
    QVERIFY(buttons.button(QDialogButtonBox::No)->text().startsWith("否"));
    // The file dialog's own texts too.
    for (const char *text : {"Look in:", "&Save", "File &name:"}) {
        const QString chinese = QCoreApplication::translate("QFileDialog", text);
        // A text passes when it differs from the source text and contains at least one Han
        // character.
        QVERIFY2(chinese != QLatin1String(text) && chinese.contains(QRegularExpression("\\p{Han}")), text);
    }
    // Installing the translations also sets the default locale to Chinese.
    QCOMPARE(QLocale().language(), QLocale::Chinese);
    // The rest of the run speaks as before.
    for (QTranslator *t : qApp->findChildren<QTranslator *>()) {
        // Every translator that is a child of the application is removed and deleted, so later
        // tests see untranslated texts.
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    QLocale::setDefault(before);
}

// Checks that the Chinese font and translations are applied whatever locale the test runs under,
// then restores font, locale and translators.
void TestMainWindow::chineseFaceWhateverTheLocale()
{
    // Run under LANG=C or an English locale, as a desk started without a Chinese locale.
    const QFont before = QApplication::font();
    // The current default locale is kept for restoring.
    const QLocale locale;
    useChineseFont(*qApp);
    // QFontInfo reports the family actually matched, not just the one requested.
    QCOMPARE(QFontInfo(QApplication::font()).family(), QString("Noto Sans CJK SC"));
    // A widget created afterwards takes the same family from the application font.
    QCOMPARE(QFontInfo(QLineEdit().font()).family(), QString("Noto Sans CJK SC"));
    QVERIFY(installQtTranslations(*qApp));
    QCOMPARE(QLocale().language(), QLocale::Chinese);
    // The locale is Chinese in the simplified script.
    QCOMPARE(QLocale().script(), QLocale::SimplifiedChineseScript);
    // The file dialog's file types and dates.
    QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QString("文件夹"));
    // Translators are removed as in qtTextsAreChinese; the locale and font are restored after this
    // loop.
    for (QTranslator *t : qApp->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    QLocale::setDefault(locale);
    QApplication::setFont(before);
}

// Checks that the main window becomes active again after a session screen closes.
void TestMainWindow::focusComesBackAfterAScreenCloses()
{
    APP_LIBRARY(lib);
    AppContext &ctx = lib.start();
    Tfrmmain main(ctx);
    ctx.setOperator(Operator {"管理员", allRights()});
    main.applyOperator();
    main.show();
    main.activateWindow();
    // The main window must be active before the screen opens, so the final check compares like
    // with like.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QVERIFY(main.runCommand("sysSet"));
    QWidget *opened = main.sessionWindows().constLast();
    opened->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(opened));
    opened->close();
    // The closed screen is deleted and pending events are processed before activation is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    // F1–F12 are the main window's shortcuts: they work only while it is active.
    QTRY_COMPARE(QApplication::activeWindow(), &main);
    main.closeSessionWindows();
}

// Checks that the camera command is also in the maintenance menu, and that running it twice keeps
// a single camera window.
void TestMainWindow::oneCameraWindowAlsoFromMaintenance()
{
    APP_LIBRARY(lib);
    AppContext &ctx = lib.start();
    Tfrmmain main(ctx);
    ctx.setOperator(Operator {"管理员", allRights()});
    main.applyOperator();
    main.show();
    QStringList maintenance;
    for (QAction *a : main.menuBar()->actions())
        if (a->text() == "【系统维护】")
            for (QAction *entry : a->menu()->actions())
                maintenance << entry->text();
    // On failure the message lists the maintenance entries found.
    QVERIFY2(maintenance.contains("视频照相"), qPrintable(maintenance.join(',')));
    QVERIFY(main.runCommand("camera"));
    // TfrmZhaoxiang::current() returns the open camera window.
    QPointer<TfrmZhaoxiang> first = TfrmZhaoxiang::current();
    QVERIFY(first && first->isVisible());
    // The second run must reuse the same window, and only one camera window may be a child of the
    // main window.
    QVERIFY(main.runCommand("camera"));
    QCOMPARE(TfrmZhaoxiang::current(), first.data());
    QCOMPARE(main.findChildren<TfrmZhaoxiang *>().size(), 1);
    main.closeSessionWindows();
}

TUSHU_SCREEN_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
