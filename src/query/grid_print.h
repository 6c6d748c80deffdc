#pragma once

#include "grid_column.h"

#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;
class QWidget;

namespace tushu::query {

class PagedQueryModel;

// 报表打印 of a list: what is printed besides the rows.
struct GridReport {
    QString title; // centred at the top of every page
    GridColumns columns; // the visible ones are printed, in order
    QStringList footer; // the footer band's text per column of `columns`; printed after the last row
};

// Draws the visible columns and every row of the model's whole result as a table on
// pages: the title and "打印日期：" with today's date at the top, the column titles on
// every page, the page number at the bottom. Columns too wide for the page are narrowed
// to fit. stop (optional) is asked after every page; true ends the document there.
// Throws tushu::Error when the printer cannot be drawn on or the rows cannot be read.
void renderGrid(QPrinter *printer, const PagedQueryModel &model, const GridReport &report,
    const std::function<bool()> &stop = std::function<bool()>());

// Puts the printer on A4, landscape when the columns are wider than a portrait page.
void preparePrinter(QPrinter *printer, const GridReport &report);

// The report straight into a PDF file (A4, as preparePrinter() sets it up).
void printGridToPdf(const PagedQueryModel &model, const GridReport &report, const QString &path);

// The report in 预览 (TfrmYulan2), from where it is printed or saved.
void previewGrid(const PagedQueryModel &model, const GridReport &report, QWidget *parent);

} // namespace tushu::query
