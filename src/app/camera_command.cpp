#include "command_kit.h"

#include "camera_window.h"

using namespace tushu::ui;

namespace tushu::app {

namespace {

// 视频照相 of the main window: the camera beside the main window, saving to a file; the
// camera window already open (for the main window or an entry screen) comes to the front.
void camera(Tfrmmain &w)
{
    TfrmZhaoxiang::openGeneral([&w] {
        auto *screen = new TfrmZhaoxiang(w.ctx(), &w);
        w.placeWindow(screen);
        w.openWindow(screen, false);
        return screen;
    });
}

} // namespace

void addCameraCommands(std::vector<Command> &commands)
{
    commands.push_back({"camera", MenuGroup::Maintenance, "视频照相", kAnyone, camera, true});
}

} // namespace tushu::app
