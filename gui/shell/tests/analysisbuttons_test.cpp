// The analysis dialogs' New Layer and New Table buttons on the running program: the layer or
// table is made by the dialog that start-up connects, and a new layer that can take the result
// becomes the target.
#include "bfnew/gfformat.h" // before Qt, whose keywords it uses as names
#include "db/files.h"
#include "db/fileslot.h"
#include "fixture.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "select/aggregate.h"
#include "select/buffer.h"
#include "select/combine.h"
#include "setup/layersdlg.h"
#include "shell/lifecycle.h"
#include "testsupport/ui.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Drives the analysis dialogs of the running program through their New Layer and New Table
// buttons. Dialogs open inside one another, so the callbacks are nested: each watcher is set up
// before the press that opens its dialog, and that press returns once the inner dialog has closed.
// Control then goes back to the outer callback, which reads what changed and closes its own
// window.
class AnalysisButtons : public RunningProgram
{
protected:
    static void Press(QWidget& window, const char* name)
    {
        // A missing button fails the test but leaves just this helper; the caller goes on with its
        // next line.
        auto* button = TestFindChild<QPushButton>(window, QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        TestClick(*button);
    }

    /// Presses New Layer in the window and makes a region layer of that name in the states' file.
    static void NewRegionLayer(QWidget& window, const char* name)
    {
        TestWhenShown made(QStringLiteral("NewLayer"), [name](QWidget& dialog) {
            auto* file = TestFindChild<QComboBox>(dialog, QStringLiteral("File"));
            ASSERT_NE(file, nullptr);
            // The match is on part of the text, so the entry may show more than the bare file
            // name. findText gives -1 when nothing matches, which the next check catches.
            const int row = file->findText(QStringLiteral("us_states"), Qt::MatchContains);
            ASSERT_GE(row, 0);
            TestChoose(*file, row);
            TestType(*TestFindChild<QLineEdit>(dialog, QStringLiteral("LayerName")),
                     QString::fromLatin1(name));
            Press(dialog, "OK");
        });
        // The press runs the whole New Layer dialog, including the callback above, before it
        // returns. Fired then tells whether the dialog came up at all.
        Press(window, "NewLayer");
        EXPECT_TRUE(made.Fired());
    }

    /// The target that the dialog shows after New Layer made a layer of that name.
    std::string TargetAfterNewLayer(const char* dialog, const char* name, const std::function<void()>& run)
    {
        std::string target;
        TestWhenShown shown(QString::fromLatin1(dialog), [&](QWidget& window) {
            NewRegionLayer(window, name);
            target = TestFindChild<QComboBox>(window, QStringLiteral("Target"))->currentText().toStdString();
            Press(window, "Cancel");
        });
        run();
        EXPECT_TRUE(shown.Fired()) << dialog;
        return target;
    }
};

TEST_F(AnalysisButtons, NewLayerMakesTheTargetOfABufferAndACombination)
{
    OpenSample("us_states");
    MapDatabase& db = *AppDatabase();
    EXPECT_NE(TargetAfterNewLayer("Buffer", "Rings", [&] { GeopRunBufferDialog(db); }).find("Rings"),
              std::string::npos);
    EXPECT_NE(
        TargetAfterNewLayer("CombineByValue", "Merged", [&] { GeopCombineByValueDialog(db); }).find("Merged"),
        std::string::npos);
    EXPECT_NE(TargetAfterNewLayer("CombineSelection", "Joined", [&] { GeopCombineSelectionDialog(db); })
                  .find("Joined"),
              std::string::npos);
    // The analyses were cancelled, yet their new layers must remain in the database. They are
    // looked up by full name, file and layer, as in "US_STATES:Rings".
    for (const char* name : {"Rings", "Merged", "Joined"})
        EXPECT_TRUE(LyrFindByName(db, std::string("US_STATES:") + name, kNameFull).Valid()) << name;
}

TEST_F(AnalysisButtons, NewTableMakesATableFromTheAggregationDialog)
{
    OpenSample("us_states");
    const std::string folder = home_.File("tables");
    std::filesystem::create_directories(folder);
    bool defined = false;
    // Three watchers, one within the other: the aggregation dialog opens NewTable, whose OK opens
    // DefineColumns. Each lives in the callback of the dialog before it, so it is in place when
    // the press comes.
    TestWhenShown shown(QStringLiteral("AggregateByLocation"), [&](QWidget& window) {
        TestWhenShown table(QStringLiteral("NewTable"), [&](QWidget& dialog) {
            TestType(*TestFindChild<QLineEdit>(dialog, QStringLiteral("Directory")),
                     QString::fromStdString(folder));
            TestType(*TestFindChild<QLineEdit>(dialog, QStringLiteral("FileName")), QStringLiteral("totals"));
            TestWhenShown columns(QStringLiteral("DefineColumns"), [&](QWidget& define) {
                // Set in the innermost callback and checked at the end, which proves that the
                // column dialog was reached.
                defined = true;
                Press(define, "OK");
            });
            Press(dialog, "OK");
        });
        Press(window, "NewTable");
        EXPECT_TRUE(table.Fired());
        Press(window, "Cancel");
    });
    AggRunByLocationDialog(*AppDatabase());
    EXPECT_TRUE(shown.Fired());
    EXPECT_TRUE(defined);
    // The name was typed without an extension, so the program has to add .dbf. The file must be
    // there although the aggregation itself was cancelled.
    EXPECT_TRUE(std::filesystem::exists(folder + "/totals.dbf"));
}

} // namespace

TEST_F(AnalysisButtons, TheNewLayerDialogShowsAnOpenFileChosenWhereverItIsOpened)
{
    OpenSample("us_states");
    OpenSample("us_cities");
    MapDatabase& db = *AppDatabase();
    // The count of open files is what the File box must list, here one row for each of the two
    // samples.
    const int files = DbCountFilesByMask(db, kMaskGeoFiles);
    ASSERT_EQ(files, 2);
    // Presses the window's New Layer button and looks at the File box of the dialog it opens.
    const auto newLayerFrom = [&](QWidget& window, const char* opener) {
        // Starts at a count that no combo box can have, so a dialog that never opens also fails
        // the comparison with files.
        int rows = -1;
        QString chosen;
        TestWhenShown shown(QStringLiteral("NewLayer"), [&](QWidget& dialog) {
            auto* file = TestFindChild<QComboBox>(dialog, QStringLiteral("File"));
            ASSERT_NE(file, nullptr);
            rows = file->count();
            chosen = file->currentText();
            Press(dialog, "Cancel");
        });
        Press(window, "NewLayer");
        EXPECT_TRUE(shown.Fired()) << opener;
        EXPECT_EQ(rows, files) << opener;
        // An empty box would give an empty text; the ending shows that one of the files is really
        // chosen.
        EXPECT_TRUE(chosen.endsWith(QStringLiteral(".zgx"))) << opener << ": " << chosen.toStdString();
    };
    // Each opener names its window, the call that shows it and the button that closes it: Layers
    // has Close where the analyses have Cancel. The close button has to be pressed within the
    // callback, or the open call would not return.
    const struct
    {
        const char* window;
        std::function<void()> open;
        const char* close;
    } openers[] = {
        {"Layers", [] { ThmShowLayersDialog(); }, "Close"},
        {"Buffer", [&] { GeopRunBufferDialog(db); }, "Cancel"},
        {"CombineByValue", [&] { GeopCombineByValueDialog(db); }, "Cancel"},
        {"CombineSelection", [&] { GeopCombineSelectionDialog(db); }, "Cancel"},
    };
    for (const auto& opener : openers) {
        TestWhenShown shown(QString::fromLatin1(opener.window), [&](QWidget& window) {
            newLayerFrom(window, opener.window);
            Press(window, opener.close);
        });
        opener.open();
        EXPECT_TRUE(shown.Fired()) << opener.window;
    }
}
