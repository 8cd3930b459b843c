#pragma once

#include <string>
#include <vector>

// A report of the department's record to file for an audit: titled, dated, a table of rows and a
// summary, made the way the setup sheet is (every page headed with the title and numbered). Its
// texts are UTF-8.
struct ReportTable {
    std::string title;
    std::string madeAt;             // as the record of transfers writes a time
    std::vector<std::string> notes; // lines under the title
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    std::string summary;
};

// The report as a PDF document on the paper of the user's locale.
std::string reportPdf(const ReportTable& report);
