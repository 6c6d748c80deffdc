// 联机查询设置: the addresses of the online services and the Z39.50/SRU targets.
#pragma once

#include "lookup_settings.h"
#include "screen_dialog.h"

class QLineEdit;
class QSpinBox;
class QTableWidget;

namespace tushu::ui {

class AppContext;

// The online services (the national catalogue, the MARC search service with its site code, the
// cover service), the time a look-up may take, and the list of Z39.50/SRU targets (名称, 主机,
// 端口, 数据库, 记录格式, 字符集, 协议, 记录数), all kept in the configuration file.
class TfrmLookupSettings : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmLookupSettings(AppContext &ctx, QWidget *parent = nullptr);

    // What the screen shows, from the configuration.
    void load();
    // 保存(&S): false (with the message shown) when a value cannot be used.
    bool save();

    QLineEdit *address(const QString &name) const;
    QTableWidget *targets() const { return m_targets; }
    void addTarget(const tushu::lookup::Z3950Target &target);
    void removeTarget();
    QList<tushu::lookup::Z3950Target> targetList() const;

private:
    AppContext &m_ctx;
    QLineEdit *m_catalogue;
    QLineEdit *m_marcSearch;
    QLineEdit *m_siteCode;
    QLineEdit *m_cover;
    QLineEdit *m_imageSearch;
    QSpinBox *m_timeout;
    QTableWidget *m_targets;
};

} // namespace tushu::ui
