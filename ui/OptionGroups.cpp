/*
 * Builds the five group boxes of the setup's scalar options and keeps them and the SetupDocument
 * in step both ways. bindCodes maps button ids to option codes, so checking a radio button stores
 * its code. The limit and shut-off edits store what is typed at each keystroke, and the limit
 * up-downs store each step through a step filter. Going the other way, showRecord repaints every
 * control when the document is replaced, and the event filter repaints an edit when the focus
 * leaves it.
 */
#include "ui/OptionGroups.h"

#include "setup/LimitText.h"
#include "setup/SetupFields.h"
#include "ui/EditCommit.h"
#include "ui/SetupDocument.h"
#include "ui/UpDownControl.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <array>
#include <chrono>
#include <string_view>

namespace {

using namespace std::chrono_literals;
using Acceleration = UpDownControl::Acceleration;

// Each pair is passed to setAccelerations and joins a time with a step size, the step growing as
// the time grows.
constexpr std::array kLimitAccelerations{Acceleration{0s, 1}, Acceleration{1s, 10},
                                         Acceleration{4s, 50}};
constexpr std::array kShutOffAccelerations{Acceleration{0s, 10}, Acceleration{1s, 50}};
// The shut-off edit takes at most this many characters, all of them digits because of its
// validator.
constexpr int kEditLength = 9;

QString latin1(const std::string& text) {
    // Display texts from the setup are made of Latin-1 bytes.
    return QString::fromLatin1(text);
}

// A text of kSetupFields as the window shows it.
QString windowText(std::string_view text) {
    // Copied into a string because tr needs a null-terminated text, and a string_view need not end
    // in one.
    return OptionGroups::tr(std::string(text).c_str());
}

// The up-downs hold a 16-bit position, so a value from a file beyond it keeps its low 16 bits.
int spinPositionOf(std::int32_t value) {
    // For example, 70000 (0x11170) keeps 0x1170, which is 4464, and 40000 becomes -25536.
    return static_cast<std::int16_t>(value);
}

// One button a choice of the option, top to bottom, with the object names given in that order.
void addRadios(QButtonGroup& buttons, QGridLayout* layout, int column, const SetupField& option,
               std::initializer_list<const char*> names) {
    // The names must match the option's choices one for one, because the row also serves as the
    // index into choices.
    Q_ASSERT(names.size() == option.choices.size());
    int row = 0;
    for (const char* name : names) {
        const SetupChoice& choice = option.choices[static_cast<std::size_t>(row)];
        auto* button = new QRadioButton(windowText(choice.text));
        button->setObjectName(name);
        // The choice's code becomes the button id: idToggled reports it to bindCodes, and
        // markCodes looks buttons up by it.
        buttons.addButton(button, choice.code);
        layout->addWidget(button, row++, column);
    }
}

QGroupBox* radioGroup(QWidget* parent, const char* name, QButtonGroup& buttons,
                      const SetupField& option, std::initializer_list<const char*> names) {
    auto* box = new QGroupBox(windowText(option.windowLabel), parent);
    box->setObjectName(name);
    addRadios(buttons, new QGridLayout(box), 0, option, names);
    return box;
}

// The setting's label on two lines, its first word on the first, ending in colon.
QLabel* twoLineLabel(const SetupField& option, const char* colon) {
    QString text = windowText(option.windowLabel);
    // Only the first space becomes a line break: a label "Stop on failure" shows as "Stop" above
    // "on failure".
    text.replace(text.indexOf(' '), 1, '\n');
    return new QLabel(text + colon);
}

} // namespace

// The builders in this list write into the button groups, limit controls and shut-off pointers;
// those are declared, and so initialized, before the box pointers, so they are ready when the
// builders run.
OptionGroups::OptionGroups(QWidget* parent, SetupDocument& document)
    : QObject(parent)
    , document(document)
    , frequencyBox(buildFrequencyGroup(parent))
    , shutOffBox(buildShutOffGroup(parent))
    , limitsBox(buildLimitsGroup(parent))
    , failuresBox(buildFailuresGroup(parent))
    , startupBox(buildStartupGroup(parent)) {
    // Shows the record as it is now; the connection below repaints the controls on each later
    // replacement.
    showRecord();
    connect(&document, &SetupDocument::replaced, this, &OptionGroups::showRecord);
    // What is typed is the setup's at once: a command reached by its shortcut, with the focus
    // still in the edit, sees it.
    for (LimitControls* limit : {&goodLimit, &poorLimit})
        connect(limit->edit, &QLineEdit::textEdited, this, [this, limit](const QString& text) {
            // Stored at every keystroke, partial text included; the edit is not rewritten here, so
            // the typed text stays until focus leaves and showLimit shows what was stored.
            const std::int32_t value = limitFromText(text.toLatin1().toStdString());
            // this-> is required: the constructor's document parameter shadows the member and is
            // not captured by the lambda.
            this->document.changeSettings(
                [limit, value](SetupRecord& record) { record.*limit->field = value; });
        });
    connect(shutOffEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        const std::int32_t value = shutOffTimeFromText(text.toLatin1().toStdString());
        this->document.changeSettings([value](SetupRecord& record) { record.shutOffTime = value; });
    });
}

void OptionGroups::showRecord() {
    markCodes();
    // True moves the up-downs as well, so their positions agree with the values just shown.
    showLimit(goodLimit, true);
    showLimit(poorLimit, true);
    showShutOffTime(true);
}

QGroupBox* OptionGroups::buildFrequencyGroup(QWidget* parent) {
    constexpr const SetupField& frequency = setupField(&SetupRecord::frequency);
    // Bound before the buttons exist; idToggled belongs to the group, so buttons that radioGroup
    // adds later are covered.
    bindCodes(frequencyButtons, frequency);
    return radioGroup(parent, "frequencyGroup", frequencyButtons, frequency,
                      {"freq10", "freq20", "freq30"});
}

QGroupBox* OptionGroups::buildStartupGroup(QWidget* parent) {
    constexpr const SetupField& startupMode = setupField(&SetupRecord::startupMode);
    bindCodes(startupButtons, startupMode);
    return radioGroup(parent, "startupGroup", startupButtons, startupMode,
                      {"startupAuto", "startupManual", "startupDcOffset", "startupLastUsed"});
}

QGroupBox* OptionGroups::buildFailuresGroup(QWidget* parent) {
    constexpr const SetupField& failureLimit = setupField(&SetupRecord::failureLimit);
    constexpr const SetupField& failureResponse = setupField(&SetupRecord::failureResponse);
    auto* box = new QGroupBox(tr("Failures"), parent);
    box->setObjectName("failuresGroup");
    auto* layout = new QGridLayout(box);
    bindCodes(failureLimitButtons, failureLimit);
    auto* criterion = twoLineLabel(failureLimit, " :");
    // The criterion label spans both rows, beside the two radios in column 1.
    layout->addWidget(criterion, 0, 0, 2, 1);
    addRadios(failureLimitButtons, layout, 1, failureLimit, {"failureGood", "failurePoor"});
    // The label's mnemonic moves the focus to the first radio of the group.
    criterion->setBuddy(failureLimitButtons.buttons().first());
    bindCodes(failureResponseButtons, failureResponse);
    auto* responses = new QGridLayout;
    auto* upon = twoLineLabel(failureResponse, ":");
    responses->addWidget(upon, 0, 0, 2, 1);
    addRadios(failureResponseButtons, responses, 1, failureResponse,
              {"responseStop", "responseContinue"});
    upon->setBuddy(failureResponseButtons.buttons().first());
    // The response label and radios sit in a nested layout on row 2, spanning both columns under
    // the criterion.
    layout->addLayout(responses, 2, 0, 1, 2);
    return box;
}

QGroupBox* OptionGroups::buildShutOffGroup(QWidget* parent) {
    constexpr const SetupField& shutOffTime = setupField(&SetupRecord::shutOffTime);
    auto* box = new QGroupBox(windowText(shutOffTime.windowLabel), parent);
    box->setObjectName("shutOffGroup");
    auto* layout = new QHBoxLayout(box);
    auto* caption = new QLabel(tr("Auto Shut-off in"));
    layout->addWidget(caption);
    shutOffEdit = new QLineEdit;
    shutOffEdit->setObjectName("shutOffEdit");
    shutOffEdit->setAccessibleName(tr("Auto Shut-off in seconds"));
    caption->setBuddy(shutOffEdit);
    shutOffEdit->setMaxLength(kEditLength);
    // The pattern also accepts an empty text, so the edit can be cleared while typing.
    shutOffEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), shutOffEdit));
    // Watched so that leaving the edit repaints it, through eventFilter.
    shutOffEdit->installEventFilter(this);
    shutOffSpin = new UpDownControl(*shutOffEdit);
    shutOffSpin->setObjectName("shutOffSpin");
    shutOffSpin->setRange(kShutOffTimeRange.min, kShutOffTimeRange.max);
    shutOffSpin->setAccelerations(kShutOffAccelerations);
    // This up-down writes its position into the edit; the limit up-downs write their text through
    // the step filter instead.
    shutOffSpin->setWritesBuddy(true);
    shutOffSpin->nameArrowsFor(tr("Auto Shut-off"));
    auto* editWithSpin = new QHBoxLayout;
    editWithSpin->setSpacing(0);
    editWithSpin->addWidget(shutOffEdit);
    editWithSpin->addWidget(shutOffSpin);
    layout->addLayout(editWithSpin);
    layout->addWidget(new QLabel(windowText(shutOffTime.windowUnit) + '.'));
    return box;
}

QGroupBox* OptionGroups::buildLimitsGroup(QWidget* parent) {
    auto* box = new QGroupBox(tr("Limits"), parent);
    box->setObjectName("limitsGroup");
    auto* layout = new QGridLayout(box);
    // Set before limitControls copies the controls into its step filter, so each copy knows which
    // record member it edits.
    goodLimit.field = &SetupRecord::goodLimit;
    poorLimit.field = &SetupRecord::poorLimit;
    int row = 0;
    constexpr const SetupField& good = setupField(&SetupRecord::goodLimit);
    constexpr const SetupField& poor = setupField(&SetupRecord::poorLimit);
    for (auto [controls, limit, name] :
         {std::tuple{&goodLimit, &good, "goodLimit"}, std::tuple{&poorLimit, &poor, "poorLimit"}}) {
        const QString subject = windowText(limit->windowLabel);
        auto* caption = new QLabel(subject + " :");
        layout->addWidget(caption, row, 0);
        layout->addWidget(limitControls(box, *controls, name), row, 1);
        caption->setBuddy(controls->edit);
        // Names the edit for accessibility, with the unit added to the label's subject.
        controls->edit->setAccessibleName(tr("%1 in kilohms").arg(subject));
        controls->spin->nameArrowsFor(subject);
        layout->addWidget(new QLabel(windowText(limit->windowUnit) + '.'), row, 2);
        ++row;
    }
    return box;
}

QWidget* OptionGroups::limitControls(QWidget* parent, LimitControls& controls, const char* name) {
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    controls.edit = new QLineEdit(holder);
    controls.edit->setObjectName(QString::fromLatin1(name) + "Edit");
    controls.edit->installEventFilter(this);
    controls.spin = new UpDownControl(*controls.edit, holder);
    controls.spin->setObjectName(QString::fromLatin1(name) + "Spin");
    controls.spin->setRange(kLimitRange.min, kLimitRange.max);
    controls.spin->setAccelerations(kLimitAccelerations);
    // The filter keeps its own copy of the controls, taken after field, edit and spin are all set.
    // For example, were the range 0 to 1000, position 995 stepped by 10 gives 1005, which returns
    // false without touching the document; a step inside the range is stored and written to the
    // edit.
    controls.spin->setStepFilter([this, controls](int position, int delta) {
        const int stepped = position + delta;
        if (stepped < kLimitRange.min || stepped > kLimitRange.max)
            return false;
        document.changeSettings(
            [&controls, stepped](SetupRecord& record) { record.*controls.field = stepped; });
        controls.edit->setText(latin1(limitDisplayText(stepped)));
        return true;
    });
    layout->addWidget(controls.edit);
    layout->addWidget(controls.spin);
    return holder;
}

void OptionGroups::bindCodes(QButtonGroup& buttons, const SetupField& option) {
    // Only the button that becomes checked stores its code, so one click stores one code.
    // markCodes' setChecked fires this as well, storing the code the record already holds.
    connect(&buttons, &QButtonGroup::idToggled, this, [this, &option](int code, bool checked) {
        if (checked)
            document.changeSettings(
                [&option, code](SetupRecord& record) { option.store(record, code); });
    });
}

void OptionGroups::markCodes() {
    const SetupRecord& record = document.record();
    // Covers each radio group; the limits and the shut-off time are shown by their own methods.
    for (auto [buttons, code] : {std::pair{&frequencyButtons, record.frequency},
                                 std::pair{&startupButtons, record.startupMode},
                                 std::pair{&failureResponseButtons, record.failureResponse},
                                 std::pair{&failureLimitButtons, record.failureLimit}}) {
        // An exclusive group keeps its checked button checked; that is lifted for a moment so
        // the mark of a code the record no longer holds can go.
        buttons->setExclusive(false);
        for (QAbstractButton* button : buttons->buttons())
            button->setChecked(false);
        // A code that no button carries leaves the whole group unchecked.
        if (QAbstractButton* button = buttons->button(code))
            button->setChecked(true);
        buttons->setExclusive(true);
    }
}

void OptionGroups::showShutOffTime(bool moveSpin) {
    const SetupRecord& record = document.record();
    shutOffEdit->setText(latin1(shutOffDisplayText(record.shutOffTime)));
    if (moveSpin)
        shutOffSpin->setPosition(spinPositionOf(record.shutOffTime));
}

void OptionGroups::showLimit(const LimitControls& controls, bool moveSpin) {
    const SetupRecord& record = document.record();
    controls.edit->setText(latin1(limitDisplayText(record.*controls.field)));
    if (moveSpin)
        controls.spin->setPosition(spinPositionOf(record.*controls.field));
}

bool OptionGroups::eventFilter(QObject* watched, QEvent* event) {
    // Only a focus-out that EditCommit counts as committing repaints; the three edits are told
    // apart by pointer.
    if (isCommittingFocusOut(event)) {
        // Leaving an edit shows what the setup took of what was typed.
        if (watched == goodLimit.edit)
            showLimit(goodLimit, true);
        else if (watched == poorLimit.edit)
            showLimit(poorLimit, true);
        else if (watched == shutOffEdit)
            showShutOffTime(true);
    }
    // The event is never consumed here, so the edit still receives its focus-out after being
    // rewritten.
    return QObject::eventFilter(watched, event);
}

#include "moc_OptionGroups.cpp"
