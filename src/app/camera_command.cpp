#include "command_kit.h"

#include "camera_window.h"

using namespace tushu::ui;

namespace tushu::app {

namespace {

// 视频照相 of the main window: the camera beside the main window, saving to a file.
void camera(Tfrmmain &w)
{
    auto *screen = new TfrmZhaoxiang(w.ctx(), &w);
    w.placeWindow(screen);
    w.openWindow(screen, false);
}

} // namespace

void addCameraCommands(std::vector<Command> &commands)
{
    commands.push_back({"camera", MenuGroup::None, "视频照相", kAnyone, camera});
}

} // namespace tushu::app
