#include "ui/SetupDocument.h"

#include "ui/LeadTableModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The document with a module of four leads, as choosing it makes one.
class SetupDocumentTest : public ::testing::Test {
protected:
    SetupDocumentTest() {
        DeviceInfo info;
        info.moduleType = 2;
        info.leadCount = 4;
        document.setInfo(info);
    }

    QModelIndex at(int lead, int column) { return leads.index(lead - 1, column); }

    SetupDocument document;
    LeadTableModel leads{nullptr, document};
};

TEST_F(SetupDocumentTest, SaysWhatChangedAndWhetherTheSetupDiffersFromTheOneLastSaved) {
    QSignalSpy settings(&document, &SetupDocument::settingsChanged);
    QSignalSpy lead(&document, &SetupDocument::leadChanged);
    QSignalSpy changedState(&document, &SetupDocument::changedStateChanged);

    document.changeSettings([](SetupRecord& record) { record.frequency = 3; });
    document.changeSettings([](SetupRecord& record) { record.frequency = 3; }); // no change
    document.setLeadName(2, "Arm");
    EXPECT_EQ(settings.count(), 1);
    ASSERT_EQ(lead.count(), 1);
    EXPECT_EQ(lead.at(0).at(0).toInt(), 2);
    EXPECT_TRUE(document.changed());

    document.saved("/tmp/ward4.prp");
    EXPECT_FALSE(document.changed());
    EXPECT_EQ(document.fileName(), "/tmp/ward4.prp");
    // Changed, then unchanged again: said each time, once.
    ASSERT_EQ(changedState.count(), 2);
    EXPECT_TRUE(changedState.at(0).at(0).toBool());
    EXPECT_FALSE(changedState.at(1).at(0).toBool());

    // Typed back to what was saved, the setup is the saved one again.
    document.setLeadName(2, "Leg");
    document.setLeadName(2, "Arm");
    EXPECT_FALSE(document.changed());
}

TEST_F(SetupDocumentTest, TheLeadModelIsTheModulesLeadsAndWritesTheDocument) {
    QSignalSpy changed(&leads, &QAbstractItemModel::dataChanged);
    EXPECT_EQ(leads.rowCount(), 4);

    EXPECT_TRUE(leads.setData(at(3, LeadTableModel::Name), "Probe"));
    EXPECT_TRUE(leads.setData(at(4, LeadTableModel::Skip), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(document.record().leadName[3], "Probe");
    EXPECT_TRUE(document.record().leadSkip[4]);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 2);
    // A skipped lead's name is not edited.
    EXPECT_FALSE(leads.flags(at(4, LeadTableModel::Name)) & Qt::ItemIsEditable);
    EXPECT_TRUE(leads.flags(at(3, LeadTableModel::Name)) & Qt::ItemIsEditable);

    // An instrument's padded name shows without its blanks and stays as it came.
    SetupRecord read = document.record();
    read.leadName[1] = "Arm     ";
    document.load(read, {});
    EXPECT_EQ(at(1, LeadTableModel::Name).data().toString(), "Arm");
    EXPECT_EQ(document.record().leadName[1], "Arm     ");
}

TEST_F(SetupDocumentTest, AnotherModuleGivesTheModelItsLeads) {
    QSignalSpy reset(&leads, &QAbstractItemModel::modelReset);
    DeviceInfo info = document.info();
    info.leadCount = 40;
    info.moduleType = 5;
    document.setInfo(info);
    info.serialText = "00000071"; // the same module: nothing to show anew
    document.setInfo(info);

    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(leads.rowCount(), 40);
}

} // namespace
