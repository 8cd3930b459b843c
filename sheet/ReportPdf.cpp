/*
 * Turns a ReportTable into HTML: the title, the time it was made, the notes, a table of the
 * columns and rows, and the summary in bold. The HTML is then drawn onto the pages that pagedPdf
 * provides.
 */
#include "sheet/ReportPdf.h"

#include "sheet/SetupSheetLayout.h"

#include <QCoreApplication>
#include <QPagedPaintDevice>

namespace {

class ReportText {
    // Gives tr() the context ReportPdf, under which "Made %1" is translated.
    Q_DECLARE_TR_FUNCTIONS(ReportPdf)

public:
    static QString of(const std::string& text) { return QString::fromStdString(text); }
    // Every text taken from the report is HTML-escaped, so a "<" in a cell shows as itself and
    // does not start markup.
    static QString escaped(const std::string& text) { return of(text).toHtmlEscaped(); }
};

QString reportHtml(const ReportTable& report) {
    QString html = QStringLiteral("<h2>%1</h2><p>%2</p>")
                       .arg(ReportText::escaped(report.title),
                            ReportText::tr("Made %1").arg(ReportText::escaped(report.madeAt)));
    for (const std::string& note : report.notes)
        html += QStringLiteral("<p>%1</p>").arg(ReportText::escaped(note));
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><thead><tr>");
    for (const std::string& column : report.columns)
        html += QStringLiteral("<th align=\"left\">%1</th>").arg(ReportText::escaped(column));
    html += QStringLiteral("</tr></thead>");
    for (const std::vector<std::string>& row : report.rows) {
        html += QStringLiteral("<tr>");
        for (const std::string& cell : row)
            html += QStringLiteral("<td style=\"white-space: nowrap\">%1</td>")
                        .arg(ReportText::escaped(cell));
        html += QStringLiteral("</tr>");
    }
    return html +
           QStringLiteral("</table><p><b>%1</b></p>").arg(ReportText::escaped(report.summary));
}

} // namespace

std::string reportPdf(const ReportTable& report) {
    const QString title = ReportText::of(report.title);
    // The callback draws the HTML, with the title and the time made, on the device pagedPdf hands
    // it; the result is whatever pagedPdf returns.
    return pagedPdf(title, [&](QPagedPaintDevice& device) {
        drawPagedDocument(reportHtml(report), title, ReportText::of(report.madeAt), device);
    });
}
