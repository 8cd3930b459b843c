#pragma once

#include <QObject>

struct SetupSheet;
class InstrumentLink;
class ProgramSettings;
class QPrinter;
class QWidget;
class SetupDocument;

// The setup sheet of the document's setup as it is on the screen: Print Setup Sheet shows it in a
// preview whose Print button leads to Qt's print dialog; Export Setup Sheet as PDF writes it
// into a PDF file chosen in a file dialog. Their dialogs stand in front of window.
class SetupSheetActions : public QObject {
    Q_OBJECT

public:
    SetupSheetActions(QWidget& window, SetupDocument& document, const InstrumentLink& link,
                      const ProgramSettings& settings);

    // The sheet of the document's setup as it is now.
    SetupSheet currentSheet() const;
    // Draws that sheet on printer's pages, named after it: what the preview and its Print draw.
    void printSheet(QPrinter& printer) const;
    void showPreview();
    void exportSheet();

private:
    QWidget& window;
    SetupDocument& document;
    const InstrumentLink& link;
    const ProgramSettings& settings;
};
