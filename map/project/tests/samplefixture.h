// The fixture of the tests that open whole projects as the program does: the block tables with
// their standard handlers, the theme store, the page elements, the forms and the unit catalogue,
// with the build's system directory and a data directory of the test's own; and the two sample
// projects that the build writes, with what each must hold.
#pragma once

#include "display/elementblocks.h"
#include "display/maplegend.h"
#include "display/redraw.h"
#include "display/scalebar.h"
#include "display/themes.h"
#include "display/thmblocks.h"
#include "fixture.h"
#include "forms/config.h"
#include "forms/formfile.h"
#include "forms/formstate.h"
#include "graf/connect.h"
#include "graf/pagevars.h"
#include "graf/startup.h"
#include "graf/styles.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "platform/dc.h"
#include "platform/sysdir.h"
#include "project/samples.h"
#include "sys/progress.h"
#include "sys/units.h"
#include "sys/vmpage.h"
#include "testsupport/tempdir.h"
#include "testsupport/ui.h"
#include "workspace/layerblocks.h"
#include "workspace/start.h"

#include <QImage>
#include <cstdlib>

namespace samplestest {

namespace fs = std::filesystem;

/// What one sample must hold after it opened.
struct Expected
{
    const char* folder;
    const char* project;
    const char* system;
    const char* title;
    std::vector<const char*> layers;
    const char* themeLayer;
    const char* themeField;
    const char* labelLayer; // none: no labels
};

const Expected kSamples[] = {
    {"united-states",
     "unemployment.zpr",
     "USALBERS",
     "Unemployment by county",
     {"US_COUNTIES:us_counties", "US_STATES:us_states", "US_RIVERS:us_rivers", "US_CITIES:us_cities"},
     "US_COUNTIES:us_counties",
     "UNEMP",
     "US_CITIES:us_cities"},
    {"world",
     "population.zpr",
     "ROBINSON",
     "Population of the world's countries",
     {"WORLD_COUNTRIES:world_countries"},
     "WORLD_COUNTRIES:world_countries",
     "POP / 1000000",
     nullptr},
};

constexpr int kPageWidth = 1100; // the letter page at 10 page units a pixel
constexpr int kPageHeight = 850;

class Samples : public WholeProjectTest
{
protected:
    void SetUp() override
    {
        // The system directory is the build's; the user's data directory is the test's own.
        WholeProjectTest::SetUp();
        setenv(kSystemDirVariable, TAVOR_SYSTEM_DIR, 1);
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        // The page variables read the unit wording as the start-up makes them.
        PvSources sources;
        sources.unitItem = UnitCatalogueText;
        sources.projectionName = [] { return MapProjection().def.name; };
        sources.projectionKind = [] { return static_cast<int>(MapProjection().kind); };
        PvInstallSources(std::move(sources));
        ApplyUnitsInEffect();
    }
    void TearDown() override
    {
        DbCloseFiles(*db_);
        PvReset();
        unsetenv("XDG_DATA_HOME");
        WholeProjectTest::TearDown();
    }

    /// Makes the units in effect (the program's defaults) the catalogue's choices, as the
    /// preferences do at start-up, so that the unit wording of the page variables is theirs.
    static void ApplyUnitsInEffect()
    {
        UnitReset();
        std::array<int, kUnitKindCount - 1> choices{};
        for (std::uint16_t code = 1; code < kUnitCodeCount; ++code) {
            const auto units = UnitCatalogueKind(UnitCatalogueKindOf(code));
            for (std::size_t i = 0; i < units.size(); ++i)
                if (units[i].factor == UnitFactor(code) && units[i].name == UnitName(code))
                    choices[code - 1u] = static_cast<int>(i);
        }
        UnitCatalogueApply(choices);
    }

    static std::string Shipped(const Expected& sample)
    {
        return (fs::path(WksSystemSamplesDir()) / sample.folder / sample.project).string();
    }

    /// The page as the page window would show it, drawn into a bitmap.
    static QImage Draw(const std::string& name)
    {
        const DcHandle dc = DcOpenBitmap({}, kPageWidth, kPageHeight);
        SGrafSetDefaultDeviceRect({0, 0, kPageWidth - 1, kPageHeight - 1});
        SGrafSelectDevice(OutputKind::Bitmap);
        PageSetOutputTarget(kOutputBitmap);
        const std::uint16_t began = SGrafBegin(WindowHandle{}, dc);
        SGrafSetWorldWindow(kElemPageView, {0, 0, kPageWidth * 10 - 1, kPageHeight * 10 - 1});
        EXPECT_GE(MapRedraw(), 0) << name;
        SGrafEnd(began);
        PageSetOutputTarget(kOutputWindow);
        const BitmapHandle bitmap = DcCloseBitmap(dc);
        QImage image = TestBitmapImage(bitmap);
        BitmapDelete(bitmap);
        image.save(QString::fromStdString(std::string(TAVOR_SYSTEM_DIR) + "/../../tests/project_sample_" +
                                          name + ".png"));
        return image;
    }
};

} // namespace samplestest
