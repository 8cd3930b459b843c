#pragma once

#include <QPageSize>
#include <QString>
#include <functional>
#include <string>

struct SetupSheet;
class QPagedPaintDevice;

// The title of the sheet, with its setup file's name: on the page and as the document's name.
QString setupSheetTitle(const SetupSheet& sheet);

// The name a file of the sheet is offered under: the setup file's base name, never a colon.
QString setupSheetFileName(const SetupSheet& sheet);

// The sheet as rich text, laid out once for every paper it goes on.
QString setupSheetHtml(const SetupSheet& sheet);

// Draws the sheet on the device's pages, each headed with the sheet's title and the instrument
// and numbered "Page n of m"; the lead table breaks between rows, with its header row again at
// the top of each page.
void drawSetupSheet(const SetupSheet& sheet, QPagedPaintDevice& device);

// Rich text on the device's pages within their margins, each page headed with heading on the left
// and aside on the right and numbered "Page n of m"; a table breaks between rows, with its header
// row again at the top of each page.
void drawPagedDocument(const QString& html, const QString& heading, const QString& aside,
                       QPagedPaintDevice& device);

// The PDF document, titled title, that draw draws on the paper of the user's locale; on Qt's
// offscreen platform where the program has no Qt application of its own.
std::string pagedPdf(const QString& title, const std::function<void(QPagedPaintDevice&)>& draw);

// The paper of the user's locale (LC_ALL, LC_PAPER, LANG): Letter where it measures in inches,
// A4 elsewhere.
QPageSize localePaperSize();
