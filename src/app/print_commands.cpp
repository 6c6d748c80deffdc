#include "command_kit.h"

#include "custom_barcode_screen.h"
#include "label_print_screens.h"

#include <typeinfo>

using namespace tushu::ui;

namespace tushu::app {

namespace {

// A label screen of the session: made on first use and kept, so that the records and the
// template chosen are there again at the next opening; placed at the top-left of the work area.
template<class Screen> void openKeptPlaced(Tfrmmain &w)
{
    const QString key = QString::fromLatin1(typeid(Screen).name());
    auto *screen = static_cast<Screen *>(w.keptWindow(key));
    if (!screen) {
        screen = new Screen(w.ctx(), &w);
        w.keepWindow(key, screen);
        w.placeWindow(screen);
    }
    w.showKept(screen);
}

} // namespace

void addPrintCommands(std::vector<Command> &commands)
{
    using G = MenuGroup;
    commands.push_back({"printBookLabels", G::BarcodePrint, "打印书籍条形码、书标", Right::ReportPrinting,
        openKeptPlaced<TfrmAllBook>});
    commands.push_back({"printPeriodicalLabels", G::BarcodePrint, "打印期刊资料条形码", Right::ReportPrinting,
        openKeptPlaced<TfrmAllqikan>});
    commands.push_back({"printReaderLabels", G::BarcodePrint, "打印读者资料条形码、读者借阅证", Right::ReportPrinting,
        openKeptPlaced<TfrmAllreader>});
    commands.push_back({"printCustomCodes", G::BarcodePrint, "自定义条形码打印", Right::ReportPrinting,
        openKeptPlaced<TfrmpSelf>, true});
}

} // namespace tushu::app
