// 期刊借阅, 期刊续借, 期刊归还: the circulation desks for periodicals.
#pragma once

#include "lend_desk.h"
#include "renew_desk.h"
#include "return_desk.h"

namespace tushu::ui {

// 期刊借阅: the lending desk for periodicals, with the reader type's periodical limit and
// loan period; periodicals are found by their exact number, title or ISSN.
class Tfrmqikanlend : public LendDesk {
    Q_OBJECT
public:
    explicit Tfrmqikanlend(AppContext &ctx, QWidget *parent = nullptr);
};

// 期刊续借: the renewal desk for periodicals.
class Tfrmqikanxulend : public RenewDesk {
    Q_OBJECT
public:
    explicit Tfrmqikanxulend(AppContext &ctx, QWidget *parent = nullptr);
};

// 期刊归还: the return desk for periodicals, at the reader type's periodical rates.
class Tfrmqikanreturn : public ReturnDesk {
    Q_OBJECT
public:
    explicit Tfrmqikanreturn(AppContext &ctx, QWidget *parent = nullptr);
};

} // namespace tushu::ui
