#include "cli/CommandTable.h"
#include "cli/Department.h"
#include "cli/OutputFormats.h"
#include "device/SerialNumber.h"
#include "record/DepartmentQueries.h"
#include "record/HistoryReading.h"
#include "record/HistoryTime.h"
#include "record/InstrumentNumbers.h"
#include "setup/Failure.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace {

// A serial number typed as digits stands for the eight-digit one an instrument reports.
std::string serialWanted(const std::string& typed) {
    const std::optional<std::uint32_t> number = parseSerialNumber(typed);
    return number ? serialNumberText(*number) : typed;
}

// The rows that the command line's filters let through.
class RowFilter {
public:
    explicit RowFilter(const Invocation& invocation)
        : invocation(invocation) {
        if (invocation.serialText)
            serial = serialWanted(*invocation.serialText);
    }

    bool passes(const HistoryLine& line) const {
        if (serial && line.field(&TransferRow::serialBefore) != *serial &&
            line.field(&TransferRow::serialAfter) != *serial)
            return false;
        if ((invocation.actionWanted &&
             line.field(&TransferRow::action) != *invocation.actionWanted) ||
            (invocation.resultWanted &&
             line.field(&TransferRow::result) != *invocation.resultWanted))
            return false;
        if (!invocation.since && !invocation.until)
            return true;
        // A row whose time cannot be read lies in no stretch of time.
        const std::optional<std::chrono::sys_seconds> time =
            parseHistoryTime(line.field(&TransferRow::time));
        return time && (!invocation.since || *time >= *invocation.since) &&
               (!invocation.until || *time < *invocation.until);
    }

private:
    const Invocation& invocation;
    std::optional<std::string> serial;
};

// Of UTF-8 text: every byte but a continuation byte starts a character.
std::size_t characterCount(std::string_view text) {
    return static_cast<std::size_t>(std::ranges::count_if(
        text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// What instruments shows of each last transfer.
constexpr std::array kInstrumentFields{&TransferRow::time, &TransferRow::host,
                                       &TransferRow::setupFile, &TransferRow::setupSha256,
                                       &TransferRow::result};

std::string_view columnName(std::string TransferRow::*field) {
    return std::ranges::find(kTransferColumns, field, &TransferColumn::field)->name;
}

// The table's columns: the record's, with the detail last, so that a long one does not pad every
// line to its width.
constexpr std::array<TransferColumn, kTransferColumns.size()> tableColumns() {
    std::array<TransferColumn, kTransferColumns.size()> columns{};
    std::ranges::copy_if(kTransferColumns, columns.begin(), [](const TransferColumn& column) {
        return column.field != &TransferRow::detail;
    });
    columns.back() =
        *std::ranges::find(kTransferColumns, &TransferRow::detail, &TransferColumn::field);
    return columns;
}
constexpr auto kTableColumns = tableColumns();

using ColumnTexts = std::array<std::string_view, kTableColumns.size()>;

ColumnTexts headings() {
    ColumnTexts texts;
    std::ranges::transform(kTableColumns, texts.begin(), &TransferColumn::name);
    return texts;
}

ColumnTexts shownFields(const TransferRow& row) {
    ColumnTexts texts;
    std::ranges::transform(kTableColumns, texts.begin(), [&row](const TransferColumn& column) {
        const std::string& field = row.*column.field;
        return field.empty() ? std::string_view("-") : std::string_view(field);
    });
    return texts;
}

using ColumnWidths = std::array<std::size_t, kTableColumns.size()>;

void widen(ColumnWidths& widths, const ColumnTexts& texts) {
    for (std::size_t column = 0; column < texts.size(); ++column)
        widths[column] = std::max(widths[column], characterCount(texts[column]));
}

// One line of the table: each column as wide as its widest field, the last as it is.
std::string tableLine(const ColumnTexts& texts, const ColumnWidths& widths) {
    std::string line;
    for (std::size_t column = 0; column + 1 < texts.size(); ++column)
        line += padded(std::string(texts[column]),
                       widths[column] + 2 + texts[column].size() - characterCount(texts[column]));
    return line.append(texts.back()) + "\n";
}

// The row as JSON, one member a line as JsonObject::text(1) writes it, added to json without a
// copy of each field, so that a million rows take little more than their table.
void appendRowJson(std::string& json, const TransferRow& row) {
    for (const TransferColumn& column : kTransferColumns) {
        json.append(&column == kTransferColumns.begin() ? "{\n    \"" : ",\n    \"");
        json.append(column.name).append("\": ");
        appendJsonUtf8(json, row.*column.field);
    }
    json.append("\n  }");
}

// The rows a table keeps in memory while it learns the widths of its columns; a table of more
// is read a second time instead.
constexpr std::size_t kKeptRows = 10'000;

using RowSink = std::function<void(const TransferRow&)>;
// Hands each row wanted to the sink, the same rows each time it runs; returns how many rows it
// looked at, wanted or not.
using RowSource = std::function<std::size_t(const RowSink&)>;

// The rows as a table or JSON, one at a time. A table needs the widths of its columns before
// its first line: it keeps the rows, or when there are many, reads them a second time.
void printRows(const CommandContext& context, const RowSource& source,
               const std::string& emptyText) {
    std::size_t wanted = 0;
    std::vector<TransferRow> kept;
    ColumnWidths widths{};
    widen(widths, headings());
    const bool json = context.invocation.json;
    std::string rowText;
    const std::size_t seen = source([&](const TransferRow& row) {
        if (json) {
            rowText.assign(wanted == 0 ? "[\n  " : ",\n  ");
            appendRowJson(rowText, row);
            context.out << rowText;
        } else {
            widen(widths, shownFields(row));
            if (wanted < kKeptRows)
                kept.push_back(row);
            else
                kept = {}; // read again instead
        }
        ++wanted;
    });
    if (json)
        context.out << (wanted == 0 ? "[]\n" : "\n]\n");
    else if (wanted == 0)
        context.out << (seen == 0 ? emptyText : "No recorded transfer matches.\n");
    if (json || wanted == 0)
        return;
    context.out << tableLine(headings(), widths);
    for (const TransferRow& row : kept)
        context.out << tableLine(shownFields(row), widths);
    if (wanted > kKeptRows)
        source([&](const TransferRow& row) { context.out << tableLine(shownFields(row), widths); });
}

std::string_view lineNumber(const HistoryLine& line) {
    return rowNumber(line.field(&TransferRow::serialBefore), line.field(&TransferRow::serialAfter));
}

bool renumbers(const HistoryLine& line) {
    return isRenumbering(line.field(&TransferRow::action), line.field(&TransferRow::serialBefore),
                         line.field(&TransferRow::serialAfter));
}

// The rows of one instrument under each number it had, in a record read in the order its rows
// were made: its renumbering writes are followed first, then each row is placed among them.
class InstrumentRows {
public:
    InstrumentRows(const HistorySnapshot& snapshot, const std::string& number) {
        std::optional<std::size_t> lastRow;
        readHistoryForwards(
            snapshot,
            [&](HistoryLine& line) {
                if (renumbers(line))
                    numbers.add(std::string(line.field(&TransferRow::serialBefore)),
                                std::string(line.field(&TransferRow::serialAfter)));
                if (lineNumber(line) == number)
                    lastRow = numbers.count();
            },
            [](const BadHistoryLine&) {});
        owner = numbers.ownerNow(number, lastRow);
    }

    // Whether the next row of the record, from its first on, is the instrument's.
    bool holds(const HistoryLine& line) {
        if (renumbers(line))
            ++position;
        return numbers.ownerAt(std::string(lineNumber(line)), position) == owner;
    }
    void restart() { position = 0; }

private:
    Renumbering numbers;
    NumberOwner owner;
    std::size_t position = 0;
};

// This computer's record, as it stood when the command began; its bad lines are named once.
void printLocalHistory(const CommandContext& context, const std::string& path) {
    const HistorySnapshot snapshot(path);
    const RowFilter filter(context.invocation);
    std::optional<InstrumentRows> instrument;
    if (context.invocation.instrumentWanted)
        instrument.emplace(snapshot, serialWanted(*context.invocation.instrumentWanted));
    bool named = false;
    printRows(
        context,
        [&](const RowSink& row) {
            std::size_t seen = 0;
            if (instrument)
                instrument->restart();
            readHistoryForwards(
                snapshot,
                [&](HistoryLine& line) {
                    ++seen;
                    const bool held = !instrument || instrument->holds(line);
                    if (held && filter.passes(line))
                        row(line.row());
                },
                [&](const BadHistoryLine& bad) {
                    if (!named)
                        context.err << "mirafen-cli: line " << bad.line << " of " << path << " "
                                    << bad.reason << "; it is not shown\n";
                });
            named = true;
            return seen;
        },
        "No transfers are recorded in " + path + ".\n");
}

// The department's record, asked through its indexes.
void printDepartmentHistory(const CommandContext& context, const std::string& connection) {
    const Invocation& invocation = context.invocation;
    const auto wanted = [](const std::optional<std::string>& typed) {
        return typed ? std::optional(serialWanted(*typed)) : std::nullopt;
    };
    DepartmentFilter filter{.serial = wanted(invocation.serialText),
                            .instrument = wanted(invocation.instrumentWanted),
                            .action = invocation.actionWanted,
                            .result = invocation.resultWanted,
                            .since = invocation.since,
                            .until = invocation.until};
    printRows(
        context,
        [&](const RowSink& row) {
            std::size_t seen = 0;
            readDepartmentRows(connection, filter, [&](const TransferRow& found) {
                ++seen;
                row(found);
            });
            return seen;
        },
        "No recorded transfer matches.\n");
}

// The department's record named in zenset.sys, with what waits for it delivered first.
std::string departmentRecord(const CommandContext& context) {
    return context.department.recordToAsk();
}

} // namespace

int showHistory(const CommandContext& context) {
    if (context.invocation.department) {
        printDepartmentHistory(context, departmentRecord(context));
        return kExitSuccess;
    }
    const std::string path = transferHistoryPath(context.settings);
    try {
        printLocalHistory(context, path);
    } catch (const Failure& failure) {
        throw Failure(std::string("cannot read the record of transfers: ") + failure.what());
    }
    return kExitSuccess;
}

int listInstruments(const CommandContext& context) {
    const std::vector<InstrumentHistory> instruments =
        departmentInstruments(departmentRecord(context));
    const std::array<
        std::pair<std::string_view, const std::optional<TransferRow> InstrumentHistory::*>, 3>
        lasts{{{kActionWrite, &InstrumentHistory::write},
               {kActionVerify, &InstrumentHistory::verify},
               {kActionCompare, &InstrumentHistory::compare}}};
    if (context.invocation.json) {
        std::vector<std::string> items;
        for (const InstrumentHistory& instrument : instruments) {
            JsonObject object;
            object.add("serial", jsonUtf8(instrument.serial));
            std::vector<std::string> former;
            std::ranges::transform(instrument.formerSerials, std::back_inserter(former), jsonUtf8);
            object.add("was", jsonArrayLine(former));
            for (const auto& [action, member] : lasts) {
                const std::optional<TransferRow>& last = instrument.*member;
                if (!last) {
                    object.add(action, "null");
                    continue;
                }
                JsonObject row;
                for (const auto field : kInstrumentFields)
                    row.add(columnName(field), jsonUtf8((*last).*field));
                object.add(action, row.text(2));
            }
            items.push_back(object.text(1));
        }
        context.out << jsonArray(items, 0) << "\n";
        return kExitSuccess;
    }
    if (instruments.empty())
        context.out << "The department's record has seen no instrument.\n";
    for (const InstrumentHistory& instrument : instruments) {
        context.out << instrument.serial;
        for (const std::string& former : instrument.formerSerials)
            context.out << (&former == &instrument.formerSerials.front() ? "  was " : ", ")
                        << former;
        context.out << "\n";
        for (const auto& [action, member] : lasts) {
            const std::optional<TransferRow>& last = instrument.*member;
            std::string line = "  " + padded(std::string(action), 9);
            if (!last)
                line += "-";
            for (std::size_t at = 0; last && at < kInstrumentFields.size(); ++at) {
                const std::string& text = (*last).*kInstrumentFields[at];
                line += (at == 0 ? "" : "  ") + (text.empty() ? std::string("-") : text);
            }
            context.out << line << "\n";
        }
    }
    return kExitSuccess;
}
