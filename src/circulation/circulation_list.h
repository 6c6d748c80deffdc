// (no caption of its own): what the circulation list screens share.
#pragma once

#include "screen_dialog.h"

#include <functional>

class QAction;

namespace tushu::query {
class ListGrid;
struct RecordQuery;
} // namespace tushu::query

namespace tushu::ui {

class AppContext;

// A list screen of circulation records (loss fines, write-offs, distributions): the list
// grid with a tool bar of commands above it. Commands that change data are marked as
// editing; query mode (hideEditing) hides them and asks 系统查询 instead of the screen's
// own right.
class CirculationList : public ScreenDialog {
    Q_OBJECT
public:
    CirculationList(AppContext &ctx, const QList<tushu::Right> &rights, const QString &caption, QWidget *parent);

    tushu::query::ListGrid *grid() const { return m_grid; }
    // Query mode: no command that changes data, under the query caption.
    void hideEditing();
    bool editingVisible() const;

protected:
    // A command at the end of the tool bar.
    QAction *addCommand(const QString &text, const char *name, const std::function<void()> &slot, bool editing = false);
    // The grid's own commands: 选择输出列 (when asked), 导出数据 and 报表打印 (in this order or
    // the other way round), then 退出操作.
    void addGridCommands(bool columns, bool printFirst = false);
    // The caption of query mode.
    void setQueryCaption(const QString &caption) { m_queryCaption = caption; }
    // Shows the rows of a query; the database's message when they cannot be read.
    bool load(const tushu::query::RecordQuery &query);

    AppContext &m_ctx;
    tushu::query::ListGrid *m_grid;

private:
    QList<QAction *> m_editing;
    QString m_queryCaption;
};

} // namespace tushu::ui
