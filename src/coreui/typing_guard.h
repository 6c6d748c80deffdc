// (no caption of its own): Esc in an entry screen asks before typing is thrown away.
#pragma once

class QDialog;
class QWidget;

namespace tushu::ui {

// Makes Esc in `screen` ask "已输入的资料还没有保存，是否放弃？" (No by default) before it
// throws away what the operator typed into the screen's inputs since the screen showed, or
// since setTypedInput(screen, false), which the screen calls when it has saved. Only the
// operator's own edits count, not the screen filling its inputs. Call once the inputs are
// made.
void guardTypedInput(QDialog *screen);
// True when the operator has typed into a guarded screen since it showed or saved.
bool hasTypedInput(const QWidget *screen);
void setTypedInput(QWidget *screen, bool typed);

} // namespace tushu::ui
