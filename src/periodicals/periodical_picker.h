// 选择期刊: picks a periodical by a search over one field of the catalogue.
#pragma once

#include "record_picker.h"

namespace tushu::ui {

// The periodical picker of the entry dialog's copy button and of the periodical desks; it
// reports whether a periodical was chosen and the chosen 期刊编号.
class TfrmSelQikanLd : public RecordPicker {
    Q_OBJECT
public:
    explicit TfrmSelQikanLd(AppContext &ctx, QWidget *parent = nullptr);

    // The fields offered for a search, in the list's order.
    static const QStringList &searchFields();

    // Shows the picker modally below `anchor`; the chosen 期刊编号 or nullopt.
    static std::optional<QString> pick(AppContext &ctx, QWidget *anchor);
};

} // namespace tushu::ui
