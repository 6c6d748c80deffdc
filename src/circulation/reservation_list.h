// 查看读者预定: the reservations and return requests of the library's web side.
#pragma once

#include "screen_dialog.h"

#include <QDialog>

namespace tushu::query {
class ListGrid;
}

namespace tushu::ui {

class AppContext;

// 查看读者预定: the reservations and the return requests the library's web side has
// made, with their deletions. Expired reservations are cleared each time it is shown.
class TfrmShowYd : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmShowYd(AppContext &ctx, QWidget *parent = nullptr);

    tushu::query::ListGrid *reservationGrid() const { return m_reservations; }
    tushu::query::ListGrid *requestGrid() const { return m_requests; }

    // Clears expired reservations and reads both lists again.
    void refresh();
    // The buttons of the two lists.
    void deleteAllReservations();
    void deleteCurrentReservation();
    void deleteCurrentRequest();
    void deleteAllRequests();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadReservations();
    void loadRequests();

    AppContext &m_ctx;
    tushu::query::ListGrid *m_reservations;
    tushu::query::ListGrid *m_requests;
};

} // namespace tushu::ui
